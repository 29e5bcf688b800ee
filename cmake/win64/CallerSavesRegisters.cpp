// Compiled to assembly with the tree's flags by the test CallerSavesRegisters: a caller that keeps
// values live across a call to a template's instantiation, of which the linker keeps any one copy.
template <class T>
__attribute__((noinline)) T Thrice(T x) {
  return x * 3;
}

int KeepsValuesAcrossTheCall(int a, int b, int c, int d) {
  const int t = Thrice(a);
  return t + b * c + d * a + c;
}
