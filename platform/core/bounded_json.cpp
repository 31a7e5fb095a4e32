/*
 * Turns JSON text or CBOR bytes into a Json value while tracking how many containers are open.
 * Both entry points run the library's SAX parser over one handler, which forwards the events to
 * the library's DOM builder and keeps a stack with one entry per open container. That stack gives
 * both the depth to test and the path for the error text. Library exceptions leave as JsonError,
 * while the depth error is not a Json::exception and so passes the catch blocks unchanged.
 */
#include "platform/core/bounded_json.h"

#include <string>
#include <vector>

namespace platform {

namespace {

// Builds the value as nlohmann's own parser does, refusing a container that opens too deep. The parser
// calls start_object/start_array before it reads (and, for CBOR, recurses into) the contents.
class BoundedSax {
  public:
    // With true the builder throws on a parse error, so the callers need not look at the bool that
    // sax_parse returns.
    explicit BoundedSax(Json& out) : dom_(out, true) {}

    bool null() { return value(dom_.null()); }
    bool boolean(bool v) { return value(dom_.boolean(v)); }
    bool number_integer(Json::number_integer_t v) { return value(dom_.number_integer(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(dom_.number_unsigned(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return value(dom_.number_float(v, s));
    }
    bool string(Json::string_t& v) { return value(dom_.string(v)); }
    bool binary(Json::binary_t& v) { return value(dom_.binary(v)); }
    bool start_object(std::size_t n) {
        enter(false);
        return dom_.start_object(n);
    }
    bool key(Json::string_t& k) {
        levels_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() { return leave(dom_.end_object()); }
    bool start_array(std::size_t n) {
        enter(true);
        return dom_.start_array(n);
    }
    bool end_array() { return leave(dom_.end_array()); }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);
    }

  private:
    struct Level {
        bool array;
        std::size_t index = 0;
        std::string key;
    };
    // A finished element moves its array on to the next index.
    bool value(bool ok) {
        // In [1, [2]] the inner array opens while the outer index is 1, which is what its path
        // shows.
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
        return ok;
    }
    void enter(bool array) {
        // Tested before the push: 128 containers may be open at once, and opening the 129th
        // throws.
        if (static_cast<int>(levels_.size()) >= kMaxJsonDepth) {
            std::string path;
            for (const Level& l : levels_) path += "/" + (l.array ? std::to_string(l.index) : l.key);
            throw JsonDepthError((path.empty() ? "/" : path) + ": nested deeper than " +
                                 std::to_string(kMaxJsonDepth) + " levels");
        }
        levels_.push_back({array});
    }
    bool leave(bool ok) {
        // Popped first, so that value() advances the parent and not the level just closed.
        levels_.pop_back();
        return value(ok);
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<Level> levels_;
};

}  // namespace

Json parseBoundedJson(std::string_view text) {
    Json out;
    BoundedSax sax(out);
    try {
        Json::sax_parse(text, &sax);
    } catch (const Json::exception& e) {
        throw JsonError(std::string("not valid JSON: ") + e.what());
    }
    return out;
}

Json parseBoundedCbor(const std::uint8_t* data, std::size_t size) {
    Json out;
    BoundedSax sax(out);
    try {
        Json::sax_parse(data, data + size, &sax, nlohmann::detail::input_format_t::cbor);
    } catch (const Json::exception& e) {
        throw JsonError(std::string("not valid CBOR: ") + e.what());
    }
    return out;
}

}  // namespace platform
