// The one vector type of the program: three single-precision floats, world y up.
#pragma once

struct Vector3 {
  float x;
  float y;
  float z;
};

// Scales the vector in place to unit length; a vector of length 0 becomes (0, 0, 0).
void Normalize(Vector3 &vector);
