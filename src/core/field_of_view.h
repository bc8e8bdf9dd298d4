// The horizontal field of view, shared by the projection and the culling wedge so that what is
// culled matches the screen's horizontal extent for every window shape.
#pragma once

// Half the horizontal field of view, radians (about 28.9112 degrees; 45 degrees vertically at 4:3).
constexpr double kHalfFieldOfView = 0.5045956525732009;

// Turns a half angle in radians into the full angle in degrees (close to 360 / pi).
constexpr double kDegreesFactor = 114.5915599138329;
