#pragma once
// Services of image acquisition and measuring.
#include "core/station.h"

void ResumeLiveVideo(Station& st);
