/*
 * Defines the fixture's static members: the shared server and start error.
 */
#include "origin_fixture.h"

QVOriginServer *QVOriginTest::gServer = nullptr;
std::string QVOriginTest::gStartError;
