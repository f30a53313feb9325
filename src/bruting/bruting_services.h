#pragma once
// Services of the bruting machine control: the side panel and the bruting panel.
#include "core/station.h"

class Auto_Form3;
class Auto_Form5;

Auto_Form3& GetAuto_Form3(Station& st);
Auto_Form5& GetAuto_Form5(Station& st);

// The bruting panel's RESET, as the start-up, Exit and unload run it.
void BtnReset_Click(Station& st);
// Shows the angle texts of the last encoder frame in the side panel.
void ShowEncoderAngle(Station& st, const QString& angleText, const QString& stoneAngleText);
