#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "signatures/digesting_source.hpp"
#include "support/temp_dir.hpp"
#include "text/cadastral_number.hpp"
#include "xml/cadastral_xml_scanner.hpp"
#include "xml/read_ahead_source.hpp"

namespace morwick {
namespace {

std::string fixture(const std::string& name) {
  return testing::read_file(std::filesystem::path(MORWICK_TEST_DATA_DIR) / name);
}

SignatureVerdict verdict_of(DocumentSignatures& signatures) { return signatures.finish().at(0).verdict; }

TEST(DigestingSourceTest, TheScanGivesTheDigestOfTheDocument) {
  for (const XmlScanPath path : {XmlScanPath::plain_first, XmlScanPath::libxml2_only}) {
    MemoryByteSource bytes(fixture("document.xml"));
    DocumentSignatures signatures({fixture("document.gost2012_256.sig")});
    DigestingSource source(bytes, signatures);
    CadastralNumberSearch search;
    EXPECT_EQ(scan_cadastral_document(source, search, path).numbers.size(), 1u);
    source.read_to_end();
    EXPECT_EQ(verdict_of(signatures), SignatureVerdict::valid);
  }
}

TEST(DigestingSourceTest, ARewindStartsTheDigestAgain) {
  MemoryByteSource bytes(fixture("document.xml"));
  DocumentSignatures signatures({fixture("document.gost2012_256.sig")});
  DigestingSource source(bytes, signatures);
  char buffer[64];
  ASSERT_EQ(source.read(buffer, sizeof buffer), sizeof buffer);
  source.rewind();
  source.read_to_end();
  EXPECT_EQ(verdict_of(signatures), SignatureVerdict::valid);
}

TEST(DigestingSourceTest, WhatTheScannerLeftUnreadIsDigestedToo) {
  MemoryByteSource bytes(fixture("document.xml"));
  DocumentSignatures signatures({fixture("document.gost2012_256.sig")});
  DigestingSource source(bytes, signatures);
  char buffer[10];
  ASSERT_EQ(source.read(buffer, sizeof buffer), sizeof buffer);
  source.read_to_end();
  EXPECT_EQ(verdict_of(signatures), SignatureVerdict::valid);
}

// A large document's digest is taken on the thread that reads ahead, rewound with it, and
// finished from where that thread stopped.
TEST(DigestingSourceTest, ReadAheadOnAnotherThreadDigestsEveryByteInOrder) {
  MemoryByteSource bytes(fixture("document.xml"));
  DocumentSignatures signatures({fixture("document.gost2012_256.sig")});
  DigestingSource digesting(bytes, signatures);
  {
    ReadAheadSource ahead(digesting, 16, 2);
    char buffer[40];
    ASSERT_GT(ahead.read(buffer, sizeof buffer), 0u);
    ahead.rewind();
    ASSERT_GT(ahead.read(buffer, sizeof buffer), 0u);
  }
  digesting.read_to_end();
  EXPECT_EQ(verdict_of(signatures), SignatureVerdict::valid);
}

TEST(DigestingSourceTest, NeverOpensAPartOfTheDocument) {
  MemoryByteSource bytes(fixture("document.xml"));
  DocumentSignatures signatures({fixture("document.gost2012_256.sig")});
  const DigestingSource source(bytes, signatures);
  EXPECT_EQ(source.open_at(0), nullptr);
  // Digesting is work: a large document's digest is taken on a thread reading ahead.
  EXPECT_EQ(source.costly_read_bytes(), bytes.known_size());
}

}  // namespace
}  // namespace morwick
