#include "engine/json_text.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace platform::json_text {
namespace {

using nlohmann::json;

// Walks the text once without building anything, keeping the pointer of the value being read, so
// that a failure can say where it is. Only a text that passes is then parsed into a document.
class Checker final : public nlohmann::json_sax<json> {
  public:
    explicit Checker(const Options& o) : options_(o) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t d, const string_t&) override {
        if (!std::isfinite(d) || (options_.singlePrecision &&
                                  std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())))
            return refuse("number out of range");
        return value();
    }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        if (frames_.size() >= kMaxDepth) return refuse(tooDeep());
        frames_.push_back({false, {}, 0, {}});
        return true;
    }
    bool key(string_t& k) override {
        frames_.back().key = k;
        // The library keeps the last of two equal keys without a word; a file that says one thing
        // twice is a fault of its writer, named here.
        if (!frames_.back().keys.insert(k).second) return refuse("the key appears twice in this object");
        return true;
    }
    bool end_object() override {
        frames_.pop_back();
        return value();
    }
    bool start_array(std::size_t) override {
        if (frames_.size() >= kMaxDepth) return refuse(tooDeep());
        frames_.push_back({true, {}, 0, {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return value();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) override {
        // The reader stands after the offending token; point at its start.
        failure.byte = position >= token.size() ? position - token.size() : 0;
        failure.positioned = true;
        failure.pointer = pointer();
        // Overflow (out_of_range 406) comes through here too; only true syntax errors are "malformed".
        failure.syntax = dynamic_cast<const json::parse_error*>(&e) != nullptr;
        failure.message = failure.syntax ? syntaxMessage(e.what()) : "number out of range";
        failed_ = true;
        return false;
    }

    Failure failure;
    bool failed() const { return failed_; }

  private:
    // Far deeper than any real file; what reads a document (the object builder, the copier) recurses
    // into it, so a hostile nesting must stop here rather than overflow the stack there.
    static constexpr std::size_t kMaxDepth = 128;
    static std::string tooDeep() { return "nested more than " + std::to_string(kMaxDepth) + " levels deep"; }
    struct Frame {
        bool array;
        std::string key;
        std::size_t count;
        std::set<std::string> keys;  // of an object, so far
    };
    bool value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        return true;
    }
    bool refuse(std::string message) {
        failure.pointer = pointer();
        failure.message = std::move(message);
        failed_ = true;
        return false;
    }
    std::string pointer() const {
        std::string p;
        for (const Frame& f : frames_) {
            p += '/';
            if (f.array) {
                p += std::to_string(f.count);
                continue;
            }
            for (char c : f.key) {
                if (c == '~')
                    p += "~0";
                else if (c == '/')
                    p += "~1";
                else
                    p += c;
            }
        }
        return p;
    }
    // The library's message after its "[json.exception...] parse error at line L, column C: "
    // prefix, which names the token it choked on but never the rest of the text.
    static std::string syntaxMessage(const char* what) {
        std::string m = what;
        if (auto colon = m.find(": "); colon != std::string::npos) m = m.substr(colon + 2);
        return m;
    }

    Options options_;
    std::vector<Frame> frames_;
    bool failed_ = false;
};

void locate(std::string_view text, Failure& f) {
    f.byte = std::min(f.byte, text.size());
    f.line = 1;
    f.column = 1;
    for (std::size_t i = 0; i < f.byte; ++i) {
        if (text[i] == '\n') {
            ++f.line;
            f.column = 1;
        } else {
            ++f.column;
        }
    }
}

}  // namespace

std::optional<json> parse(std::string_view text, const Options& options, Failure* failure) {
    Checker checker(options);
    bool ok = false;
    try {
        ok = json::sax_parse(text, &checker, json::input_format_t::json, true, options.comments);
    } catch (const json::exception& e) {
        // sax_parse reports through parse_error; anything thrown is a library failure to report too.
        checker.failure.message = e.what();
        ok = false;
    }
    if (!ok || checker.failed()) {
        if (failure) {
            *failure = checker.failure;
            if (failure->message.empty()) failure->message = "malformed JSON";
            if (failure->positioned) locate(text, *failure);
        }
        return std::nullopt;
    }
    try {
        return json::parse(text, nullptr, true, options.comments);
    } catch (const json::exception& e) {
        if (failure) {
            *failure = Failure{};
            failure->message = e.what();
        }
        return std::nullopt;
    }
}

}  // namespace platform::json_text
