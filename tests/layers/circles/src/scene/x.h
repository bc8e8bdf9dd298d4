// A longer circle through two folders, written beside the file and from a parent folder.
#pragma once
#include "y.h"
