// Keeps the front-end library non-empty while its folders fill up.
namespace bravada_anchor { int frontend = 0; }
