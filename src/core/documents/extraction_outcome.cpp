/*
 * Runs one reading and turns its result, or the std::exception it threw, into an
 * ExtractionOutcome, so that a bad document becomes a record and does not end the run.
 */
#include "documents/extraction_outcome.hpp"

#include <exception>

#include "platform/failure_reason.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick {

ExtractionOutcome outcome_of(const std::function<ScannedDocument()>& read) {
  try {
    ScannedDocument document = read();
    return {ExtractionOutcome::Status::extracted, std::move(document.numbers), {}, {}, std::move(document.facts), {}};
  } catch (const XmlScanError& failure) {
    return {ExtractionOutcome::Status::failed,
            {},
            failure.what(),
            std::string("документ повреждён или не является XML (") + failure.what() + ")",
            {},
            {}};
  } catch (const std::exception& failure) {
    return {ExtractionOutcome::Status::failed, {}, failure.what(), failure_reason(failure), {}, {}};
  }
}

}  // namespace morwick
