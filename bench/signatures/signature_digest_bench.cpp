// The digest of the signature check on its own: reads a document through the digesting source
// (as a run reads it for its signature, without the scan) and checks the signature beside it.
// Usage: signature_digest_bench DOCUMENT SIGNATURE; prints the verdict and exits 0 when valid.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "signatures/digesting_source.hpp"
#include "signatures/document_signatures.hpp"
#include "signatures/signature_check.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: signature_digest_bench DOCUMENT SIGNATURE\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  morwick::FileByteSource document(argv[1]);
  morwick::DocumentSignatures signatures({signature});
  morwick::DigestingSource source(document, signatures);
  source.read_to_end();
  const morwick::SignatureCheck check = signatures.finish().at(0);
  std::printf("%s\n", std::string(morwick::signature_verdict_text(&check)).c_str());
  return check.verdict == morwick::SignatureVerdict::valid ? 0 : 1;
}
