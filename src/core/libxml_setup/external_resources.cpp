/*
 * Refuses external resources and reports each refusal to the innermost watch of the calling
 * thread, reached through a thread-local pointer.
 */
#include "libxml_setup/external_resources.hpp"

namespace morwick {
namespace {

thread_local ExternalResourceWatch* current_watch = nullptr;

}  // namespace

xmlParserInputPtr refuse_external_resource(const char* url, const char* public_id, xmlParserCtxtPtr context) {
  if (current_watch == nullptr) return nullptr;
  if (!current_watch->first_refused_) {
    // With neither identifier given, an empty string still marks that a refusal took place.
    const char* name = url != nullptr ? url : public_id;
    current_watch->first_refused_ = name != nullptr ? name : "";
  }
  // The watched scan fails anyway; stop rather than parse on without the content.
  if (context != nullptr) xmlStopParser(context);
  if (current_watch->parser_ != nullptr && current_watch->parser_ != context) xmlStopParser(current_watch->parser_);
  return nullptr;
}

// Watches form a stack, so they must be destroyed in reverse order on their creating thread.
ExternalResourceWatch::ExternalResourceWatch() : outer_(current_watch) { current_watch = this; }

ExternalResourceWatch::~ExternalResourceWatch() { current_watch = outer_; }

}  // namespace morwick
