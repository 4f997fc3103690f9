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

// The signed fixture document read through a digesting source, and the verdict its
// signature gives over what was read.
struct SignedDocument {
  MemoryByteSource bytes{fixture("document.xml")};
  DocumentSignatures signatures{{fixture("document.gost2012_256.sig")}};
  DigestingSource source{bytes, signatures};

  SignatureVerdict verdict() { return signatures.finish().at(0).verdict; }
};

TEST(DigestingSourceTest, TheScanGivesTheDigestOfTheDocument) {
  for (const XmlScanPath path : {XmlScanPath::plain_first, XmlScanPath::libxml2_only}) {
    SignedDocument document;
    CadastralNumberSearch search;
    EXPECT_EQ(scan_cadastral_document(document.source, search, path).numbers.size(), 1u);
    document.source.read_to_end();
    EXPECT_EQ(document.verdict(), SignatureVerdict::valid);
  }
}

TEST(DigestingSourceTest, ARewindStartsTheDigestAgain) {
  SignedDocument document;
  char buffer[64];
  ASSERT_EQ(document.source.read(buffer, sizeof buffer), sizeof buffer);
  document.source.rewind();
  document.source.read_to_end();
  EXPECT_EQ(document.verdict(), SignatureVerdict::valid);
}

TEST(DigestingSourceTest, WhatTheScannerLeftUnreadIsDigestedToo) {
  SignedDocument document;
  char buffer[10];
  ASSERT_EQ(document.source.read(buffer, sizeof buffer), sizeof buffer);
  document.source.read_to_end();
  EXPECT_EQ(document.verdict(), SignatureVerdict::valid);
}

// A large document's digest is taken on the thread that reads ahead, rewound with it, and
// finished from where that thread stopped.
TEST(DigestingSourceTest, ReadAheadOnAnotherThreadDigestsEveryByteInOrder) {
  SignedDocument document;
  {
    ReadAheadSource ahead(document.source, 16, 2);
    char buffer[40];
    ASSERT_GT(ahead.read(buffer, sizeof buffer), 0u);
    ahead.rewind();
    ASSERT_GT(ahead.read(buffer, sizeof buffer), 0u);
  }
  document.source.read_to_end();
  EXPECT_EQ(document.verdict(), SignatureVerdict::valid);
}

TEST(DigestingSourceTest, NeverOpensAPartOfTheDocument) {
  const SignedDocument document;
  EXPECT_EQ(document.source.open_at(0), nullptr);
  // Digesting is work: a large document's digest is taken on a thread reading ahead.
  EXPECT_EQ(document.source.costly_read_bytes(), document.bytes.known_size());
}

}  // namespace
}  // namespace morwick
