// Keeps the game library non-empty while its folders fill up.
namespace bravada_anchor { int game = 0; }
