// Owners for the C library handles of the spreadsheet layer, so that no path out of a
// reader or the writer can leak one.
#pragma once

#include <memory>

#include <libxml/xmlreader.h>
#include <xlsxwriter.h>

namespace morwick::spreadsheet {

struct XmlReaderFreer {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
// Frees a workbook that was never closed (closing writes the file; freeing does not).
struct WorkbookFreer {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

using XmlReaderPtr = std::unique_ptr<xmlTextReader, XmlReaderFreer>;
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFreer>;

}  // namespace morwick::spreadsheet
