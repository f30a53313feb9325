// The test programs' precompiled headers: the station's, GoogleTest and Qt's test support.
#pragma once
#include "precompiled.h"
#include <QTest>
#include <gtest/gtest.h>
