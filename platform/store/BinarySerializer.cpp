/*
 * Writes JSON values as MessagePack with the library's own writer and reads them back through a
 * SAX builder that counts open containers. The parser stops at the first callback that returns
 * false, and what the builder recorded by then decides which error FromBytes throws. Writing
 * applies no depth limit, so a value nested deeper than kMaxNesting can be written but not read
 * back.
 */
#include "platform/store/BinarySerializer.h"

#include <string>

namespace Dravik {

namespace {
using Json = nlohmann::json;

// Builds the value as the library's own reader does, but refuses to go deeper than
// kMaxNesting: the MessagePack reader recurses once per level, so bytes of a million
// nested lists would otherwise overflow the stack. Refusing stops the reader at once.
class BoundedBuilder {
public:
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
    bool key(Json::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // Only records the message: returning false ends the parse, and FromBytes throws. The position
    // needs no handling here because the library's exception text already carries it.
    template <class Exception> bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        error_ = "binary data is not a valid MessagePack value: " + std::string(e.what());
        (void)at;
        (void)token;
        return false;
    }
    explicit BoundedBuilder(Json& out) : dom_(out, false) {}
    bool TooDeep() const { return tooDeep_; }
    const std::string& Error() const { return error_; }

private:
    // Counts before comparing: the 32nd open container passes, the 33rd makes depth_ 33 and is
    // refused. The && in the callers then keeps dom_ from seeing it.
    bool Enter() {
        if (++depth_ <= BinarySerializer::kMaxNesting) return true;
        tooDeep_ = true;
        return false;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
    bool tooDeep_ = false;
    std::string error_;
};
} // namespace

Bytes BinarySerializer::ToBytes(const nlohmann::json& value) {
    return nlohmann::json::to_msgpack(value);
}

nlohmann::json BinarySerializer::FromBytes(const Bytes& bytes) {
    if (bytes.empty()) throw SerializeError("binary data is empty; expected a MessagePack value");
    Json out;
    BoundedBuilder builder(out);
    // The final true demands that the value use up the input: bytes 01 02 fail, since 01 is
    // already a complete value.
    const bool ok = Json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::detail::input_format_t::msgpack, true);
    if (ok) return out;
    // Asked first because a depth refusal leaves Error() empty and would otherwise read as invalid
    // MessagePack.
    if (builder.TooDeep())
        throw SerializeError("binary data (" + std::to_string(bytes.size()) + " bytes) nests deeper than " +
                             std::to_string(kMaxNesting) + " levels");
    throw SerializeError("binary data (" + std::to_string(bytes.size()) + " bytes): " +
                         (builder.Error().empty() ? std::string("not a valid MessagePack value") : builder.Error()));
}

} // namespace Dravik
