/*
 * Hands out a ring of GL buffers for streamed data: init creates them, each upload fills the next
 * one, and release allows a new init.
 */
#include "desktop/stream_buffer.h"

#include <algorithm>

namespace bravada::desktop {

void StreamBuffer::init(int buffers) {
    if (buffers_[0]) return;
    count_ = std::clamp(buffers, 1, kRing);
    next_ = 0;
    glGenBuffers(count_, buffers_.data());
}
void StreamBuffer::release() {
    if (buffers_[0]) glDeleteBuffers(count_, buffers_.data());
    buffers_.fill(0);
    sizes_.fill(0);
    count_ = next_ = 0;
}
GLuint StreamBuffer::upload(const void* data, std::size_t bytes, GLenum target) {
    const int i = next_;
    // count_ is 0 until init, and the max avoids a modulo by zero.
    next_ = (next_ + 1) % std::max(count_, 1);
    glBindBuffer(target, buffers_[static_cast<std::size_t>(i)]);
    // Grows with half as much again to spare: 100000 bytes allocate 150000, and 1000 allocate
    // 65536.
    if (bytes > sizes_[static_cast<std::size_t>(i)]) {
        sizes_[static_cast<std::size_t>(i)] = std::max<std::size_t>(bytes + bytes / 2, 64 * 1024);
        glBufferData(target, static_cast<GLsizeiptr>(sizes_[static_cast<std::size_t>(i)]), nullptr,
                     GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    return buffers_[static_cast<std::size_t>(i)];
}

}  // namespace bravada::desktop
