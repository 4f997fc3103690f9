// libxml2 may load external resources (an external DTD, SYSTEM entities, network URLs).
// This process never does: the entity loader that prepare_libxml() installs
// refuses every one, and a scan that watches its thread learns what was refused.
#pragma once

#include <libxml/parser.h>

#include <optional>
#include <string>

namespace morwick {

// The entity loader of the whole process: loads nothing, whatever the URL.
xmlParserInputPtr refuse_external_resource(const char* url, const char* public_id, xmlParserCtxtPtr context);

// While it lives, resources refused on the creating thread are noted in it.
// Watches nest; the innermost one is told.
class ExternalResourceWatch {
 public:
  ExternalResourceWatch();
  ~ExternalResourceWatch();
  ExternalResourceWatch(const ExternalResourceWatch&) = delete;
  ExternalResourceWatch& operator=(const ExternalResourceWatch&) = delete;

  // The parser to stop when a resource is refused (entities are parsed by parsers of their
  // own, so the one that asked is not always the one to stop).
  void stop_on_refusal(xmlParserCtxtPtr parser) { parser_ = parser; }

  // The URL (or public identifier) of the first resource refused, if any.
  const std::optional<std::string>& first_refused() const { return first_refused_; }

 private:
  friend xmlParserInputPtr refuse_external_resource(const char*, const char*, xmlParserCtxtPtr);

  std::optional<std::string> first_refused_;
  xmlParserCtxtPtr parser_ = nullptr;
  ExternalResourceWatch* outer_;
};

}  // namespace morwick
