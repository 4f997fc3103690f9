// libxml2's set-up for the whole process, done in one place for every reader that uses it
// (the registry XML scanner and the workbook part reader).
#pragma once

namespace morwick {

// Initialises the parser once per process and installs the entity loader that refuses
// every external resource (external DTDs, SYSTEM entities, network URLs). Every reader
// calls it before it creates a parser; safe to call from several threads.
void prepare_libxml();

}  // namespace morwick
