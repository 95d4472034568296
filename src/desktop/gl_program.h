#pragma once
// GL shader programs: one linked program with its uniforms looked up by name, and sets of variants
// of one program made on first use from #define lines.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/gl.h"

namespace bravada::desktop {

class GlProgram {
  public:
    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    // Compiles the dialect's header (gl.h), the defines and the body of each stage, and links them; on
    // failure returns false with the compiler's log in *error.
    bool build(const char* name, const std::string& defines, const char* vertexBody, const char* fragmentBody,
               std::string* error);
    void use() const { glUseProgram(id_); }
    // A uniform's location, asked of the driver once per program and name (in the browser every
    // GL call crosses into JavaScript).
    GLint uniform(const char* name) const;
    GLuint id() const { return id_; }
    void release();

    // Which pass last set this program's per-pass uniforms.
    std::uint64_t pass = 0;

  private:
    struct Uniform {
        std::string name;
        GLint location = -1;
    };
    GLuint id_ = 0;
    mutable std::vector<Uniform> uniforms_;
};

class ProgramVariants {
  public:
    using Defines = std::string (*)(unsigned key);
    ProgramVariants(const char* name, const char* vertexBody, const char* fragmentBody, Defines defines)
        : name_(name), vs_(vertexBody), fs_(fragmentBody), defines_(defines) {}
    // The variant for `key`, built the first time it is asked for; null (error logged once) when it
    // does not build.
    GlProgram* get(unsigned key);
    // Builds one variant now, to find out early whether the driver takes the sources.
    bool check(unsigned key, std::string* error);
    void release() { programs_.clear(); }

  private:
    const char* name_;
    const char* vs_;
    const char* fs_;
    Defines defines_;
    std::unordered_map<unsigned, std::unique_ptr<GlProgram>> programs_;
};

}  // namespace bravada::desktop
