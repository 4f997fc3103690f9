// Owners for the C library handles of the spreadsheet layer, so that no path out of a
// reader or the writer can leak one.
#pragma once

#include <memory>

#include <libxml/xmlreader.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace morwick::spreadsheet {

struct ZipArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipSourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct XmlReaderFreer {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
// Frees a workbook that was never closed (closing writes the file; freeing does not).
struct WorkbookFreer {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

using ZipArchivePtr = std::unique_ptr<zip_t, ZipArchiveCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceFreer>;
using XmlReaderPtr = std::unique_ptr<xmlTextReader, XmlReaderFreer>;
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFreer>;

}  // namespace morwick::spreadsheet
