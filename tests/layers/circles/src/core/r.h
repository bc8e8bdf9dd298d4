// Included from many places and including nothing: on no circle.
#pragma once
