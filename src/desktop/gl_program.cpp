/*
 * Compiles and links shader programs and keeps them by variant key. GlProgram::build puts the
 * dialect header and the defines before both sources; ProgramVariants::get builds a variant the
 * first time its key is asked for and hands out a pointer that the variants still own.
 */
#include "desktop/gl_program.h"

#include "platform/log.h"

namespace bravada::desktop {
namespace {
GLuint compile(GLenum kind, const std::string& source, std::string* log) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        // The length counts the closing null; at least one character keeps the buffer non-empty
        // when there is no log.
        std::string out(static_cast<std::size_t>(n > 1 ? n : 1), '\0');
        glGetShaderInfoLog(s, n, nullptr, out.data());
        if (log) *log = out;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GlProgram::~GlProgram() {
    release();
}

void GlProgram::release() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
    // Locations belong to one linked program, so they must not outlive it.
    uniforms_.clear();
}

GLint GlProgram::uniform(const char* name) const {
    for (const Uniform& u : uniforms_)
        if (u.name == name) return u.location;
    const GLint location = glGetUniformLocation(id_, name);
    // A name the program lacks is kept as well, with location -1, so GL is asked once.
    uniforms_.push_back({name, location});
    return location;
}

bool GlProgram::build(const char* name, const std::string& defines, const char* vs, const char* fs,
                      std::string* error) {
    release();
    // The header holds the #version line, which must come first.
    const std::string head = kShaderHeader + defines;
    std::string log;
    GLuint v = compile(GL_VERTEX_SHADER, head + vs, &log);
    if (!v) {
        if (error) *error = std::string(name) + " vertex shader: " + log;
        return false;
    }
    GLuint f = compile(GL_FRAGMENT_SHADER, head + fs, &log);
    if (!f) {
        glDeleteShader(v);
        if (error) *error = std::string(name) + " fragment shader: " + log;
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion here; GL frees them with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &n);
        std::string out(static_cast<std::size_t>(n > 1 ? n : 1), '\0');
        glGetProgramInfoLog(id_, n, nullptr, out.data());
        if (error) *error = std::string(name) + " link: " + out;
        release();
        return false;
    }
    pass = 0;
    return true;
}

GlProgram* ProgramVariants::get(unsigned key) {
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second.get();
    auto p = std::make_unique<GlProgram>();
    std::string error;
    GlProgram* out = nullptr;
    if (p->build(name_, defines_(key), vs_, fs_, &error))
        out = p.get();
    else
        platform::log::error("desktop: " + error);
    // A variant that does not build stays null: the error is not repeated every frame.
    programs_.emplace(key, out ? std::move(p) : nullptr);
    return out;
}

// Builds afresh even for a known key and, unlike get, does not store a failure. Success replaces
// the stored program, so pointers that get returned earlier for this key are no longer valid.
bool ProgramVariants::check(unsigned key, std::string* error) {
    auto p = std::make_unique<GlProgram>();
    if (!p->build(name_, defines_(key), vs_, fs_, error)) return false;
    programs_[key] = std::move(p);
    return true;
}

}  // namespace bravada::desktop
