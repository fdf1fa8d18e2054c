/*
 * Collects one request into plain members as Beast's parser calls back: first the request line,
 * then each header line, then the body in pieces. A callback that sets `ec` stops the parse, and
 * `fault` tells our own reasons from Beast's. Counters and "seen" flags are not reset here, so
 * each request needs a fresh reader.
 */
#include "http/listener/request_reader.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include "http/api/api.h"

namespace kelunord::http {

namespace bhttp = boost::beast::http;

RequestReader::RequestReader() {
  header_limit(kMaxHeaderBytes);
  body_limit(kMaxBodyBytes);
  // Without this the parser would stop after the header instead of going on into the body.
  eager(true);
}

void RequestReader::on_request_impl(bhttp::verb, string_view methodText, string_view targetText, int httpVersion,
                                    error_code&) {
  method.assign(methodText.data(), methodText.size());
  target.assign(targetText.data(), targetText.size());
  version = httpVersion;
}

void RequestReader::on_response_impl(int, string_view, int, error_code& ec) { ec = bhttp::error::bad_version; }

void RequestReader::on_field_impl(bhttp::field name, string_view nameText, string_view value, error_code& ec) {
  if (++lines_ > kMaxHeaderLines) {
    fault = Fault::TooManyLines;
    ec = bhttp::error::header_limit;
    return;
  }
  // The lines that decide who may do what must be said once.
  auto keep = [&](bool& seen, std::string& into) {
    // A flag, not the string's emptiness, marks the first line, so an empty value followed by a
    // second line is still a duplicate.
    if (seen) {
      fault = Fault::Duplicate;
      ec = bhttp::error::bad_field;
      return;
    }
    seen = true;
    into.assign(value.data(), value.size());
  };
  switch (name) {
    case bhttp::field::host:
      keep(hasHost, host);
      break;
    case bhttp::field::origin:
      keep(hasOrigin_, origin);
      break;
    case bhttp::field::authorization:
      keep(hasAuthorization_, authorization);
      break;
    case bhttp::field::cookie:
      cookie += (cookie.empty() ? "" : "; ") + std::string(value.data(), value.size());
      break;
    case bhttp::field::expect:
      expectContinue = boost::beast::iequals(value, "100-continue");
      break;
    default:
      // Names without a case above are matched by text, ignoring case.
      if (boost::beast::iequals(nameText, "Idempotency-Key")) keep(hasIdempotencyKey, idempotencyKey);
      if (boost::beast::iequals(nameText, "Sec-Fetch-Site")) fetchSite.assign(value.data(), value.size());
      break;
  }
}

void RequestReader::on_body_init_impl(const boost::optional<uint64_t>& length, error_code&) {
  // A chunked body announces no length and simply grows by appending.
  if (length) body.reserve(static_cast<size_t>(*length));  // at most the body limit, checked before this
}

size_t RequestReader::on_body_impl(string_view piece, error_code&) {
  body.append(piece.data(), piece.size());
  // The count returned tells the parser that the whole piece was consumed.
  return piece.size();
}

size_t RequestReader::on_chunk_body_impl(uint64_t, string_view piece, error_code&) {
  body.append(piece.data(), piece.size());
  return piece.size();
}

std::string TargetPath(const std::string& target) {
  const std::string raw = target.substr(0, target.find('?'));
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string path;
  for (size_t i = 0; i < raw.size(); ++i) {
    // An incomplete or non-hex escape stays as sent: "/a%4" and "/a%zz" come out unchanged.
    if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, 'A'. Decoded output is not scanned again, so "%2541" becomes
      // "%41".
      path += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
      i += 2;
    } else {
      path += raw[i];
    }
  }
  return path;
}

}  // namespace kelunord::http
