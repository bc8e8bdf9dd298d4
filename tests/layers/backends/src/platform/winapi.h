// The interface every backend includes.
#pragma once
