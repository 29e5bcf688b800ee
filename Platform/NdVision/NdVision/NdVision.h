#pragma once
#include <NdVision/ArrayFill.h>
#include <NdVision/HeightImage.h>
#include <NdVision/Polynomial.h>
#include <NdVision/Region.h>
