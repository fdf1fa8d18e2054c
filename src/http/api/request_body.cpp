/*
 * Turns a JSON body into a BridgeRequest field by field and stops at the first fault with a
 * BadRequest of code 400, so a caller gets a complete request or none. Members other than the
 * three read here are ignored, and `queued` stays unset. The check of a settler's name stands
 * apart and shares no state with the parsing.
 */
#include "http/api/request_body.h"

#include <climits>
#include <nlohmann/json.hpp>

#include "bridge/request_parser.h"
#include "http/api/api.h"
#include "platform/case_insensitive.h"
#include "platform/text_1252.h"

namespace kelunord::http {
namespace {

using nlohmann::json;

int32_t NumberOf(const json& value) {
  if (value.is_number_integer()) {
    const auto n = value.get<int64_t>();
    // The cast to int64_t wraps large unsigned values: 18446744073709551615 would become -1 and
    // pass the range test, hence the second test on the unsigned value.
    if (n >= INT32_MIN && n <= INT32_MAX && !(value.is_number_unsigned() && value.get<uint64_t>() > INT32_MAX))
      return static_cast<int32_t>(n);
  } else if (value.is_string()) {
    // The text a command file would carry, through the same conversion.
    try {
      return bridge::StrToIntStrict(value.get<std::string>());
    } catch (const bridge::ConversionError&) {
    }
  }
  // Also reached by 5.0, which JSON holds as a float, and by true or null.
  throw BadRequest{400, "\"number\" não é um número de comando inteiro"};
}

}  // namespace

BridgeRequest ParseRequestBody(const std::string& body) {
  // With exceptions off, a syntax error gives a discarded value.
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) throw BadRequest{400, "o corpo não é JSON válido"};
  if (!doc.is_object()) throw BadRequest{400, "o corpo deve ser um objeto JSON"};
  BridgeRequest call;
  if (!doc.contains("number")) throw BadRequest{400, "falta \"number\""};
  call.number = NumberOf(doc["number"]);
  if (doc.contains("params")) {
    const json& params = doc["params"];
    if (!params.is_array()) throw BadRequest{400, "\"params\" deve ser uma lista de textos"};
    if (params.size() > kMaxParams)
      throw BadRequest{400, "mais de " + std::to_string(kMaxParams) + " parâmetros"};
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string name = "params[" + std::to_string(i) + "] (P" + std::to_string(i + 1) + ")";
      // A null still takes its place, so in ["a", null, "b"] the "b" stays P3.
      if (params[i].is_null()) {
        call.params.emplace_back();
        continue;
      }
      if (!params[i].is_string()) throw BadRequest{400, name + " deve ser um texto"};
      auto text = platform::Utf8ToWindows1252(params[i].get<std::string>());
      if (!text) throw BadRequest{400, name + " tem caracteres que o Windows-1252 não representa"};
      // Counted after conversion: "é" is one byte here, two in the body.
      if (text->size() > kMaxParamBytes)
        throw BadRequest{400, name + " passa de " + std::to_string(kMaxParamBytes) + " bytes"};
      // As in a command file, "(NULL)" stands for an empty parameter.
      if (platform::EqualsIgnoringAsciiCase(*text, "(NULL)")) text->clear();
      call.params.push_back(std::move(*text));
    }
  }
  if (doc.contains("legacy")) {
    if (!doc["legacy"].is_boolean()) throw BadRequest{400, "\"legacy\" deve ser true ou false"};
    call.legacy = doc["legacy"].get<bool>();
  }
  return call;
}

bool ValidSettlerName(const std::string& name) {
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; C2 A0 onwards is printable.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;  // C1
    // Continuation bytes (10xxxxxx) are not counted: "João" is five bytes, four characters.
    if ((c & 0xC0) != 0x80) ++characters;
  }
  return characters >= 1 && characters <= 200;
}

}  // namespace kelunord::http
