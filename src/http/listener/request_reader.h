#pragma once
// Reads one HTTP request off the wire: the parser keeps only the header lines
// the interface uses, counts the rest without storing them, and stops at the
// header line, header byte and body limits before anything grows.
#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelunord::http {

inline constexpr uint32_t kMaxHeaderBytes = 32 * 1024;  // request line and header lines together
inline constexpr size_t kMaxHeaderLines = 100;

class RequestReader : public boost::beast::http::basic_parser<true> {
 public:
  enum class Fault { None, TooManyLines, Duplicate };

  RequestReader();

  std::string method;
  std::string target;  // as sent: path and query, percent-encoded
  int version = 11;
  std::string body;
  bool hasHost = false, hasIdempotencyKey = false;
  std::string host, origin, authorization, idempotencyKey;
  std::string cookie;     // Cookie lines joined with "; "
  std::string fetchSite;  // Sec-Fetch-Site
  bool expectContinue = false;
  Fault fault = Fault::None;  // why the parser stopped with an error of ours

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;
  void on_request_impl(boost::beast::http::verb, string_view methodText, string_view target, int version,
                       error_code&) override;
  void on_response_impl(int, string_view, int, error_code& ec) override;
  void on_field_impl(boost::beast::http::field name, string_view nameText, string_view value,
                     error_code& ec) override;
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<uint64_t>& length, error_code&) override;
  size_t on_body_impl(string_view piece, error_code&) override;
  void on_chunk_header_impl(uint64_t, string_view, error_code&) override {}
  size_t on_chunk_body_impl(uint64_t, string_view piece, error_code&) override;
  void on_finish_impl(error_code&) override {}

  size_t lines_ = 0;
  bool hasOrigin_ = false, hasAuthorization_ = false;
};

// The path of a request target: the part before '?', percent-decoded (bytes
// as sent; they need not be UTF-8).
std::string TargetPath(const std::string& target);

}  // namespace kelunord::http
