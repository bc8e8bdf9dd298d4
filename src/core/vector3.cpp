/*
 * Divides a vector by its length, worked out in double so that squaring large or tiny floats
 * neither overflows nor vanishes.
 */
#include "core/vector3.h"

#include <cmath>

void Normalize(Vector3 &vector) {
  double x = vector.x;
  double y = vector.y;
  double z = vector.z;
  double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) {
    vector = {0.0f, 0.0f, 0.0f};
    return;
  }
  vector = {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}
