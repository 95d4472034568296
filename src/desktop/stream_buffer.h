#pragma once
#include <array>
#include <cstddef>

#include "desktop/gl.h"

namespace bravada::desktop {

// Streamed vertex data goes through a few buffers in turn, so that filling one never waits for the
// GPU to finish drawing from it. A renderer that draws on the CPU has read the vertices by the time
// a draw call returns: one buffer is enough there, and the others would only hold memory.
class StreamBuffer {
  public:
    static constexpr int kRing = 4;
    void init(int buffers = kRing);
    void release();
    // Uploads the bytes into the next buffer and leaves it bound to `target`.
    GLuint upload(const void* data, std::size_t bytes, GLenum target = GL_ARRAY_BUFFER);

  private:
    std::array<GLuint, kRing> buffers_{};
    std::array<std::size_t, kRing> sizes_{};
    int count_ = 0;
    int next_ = 0;
};

}  // namespace bravada::desktop
