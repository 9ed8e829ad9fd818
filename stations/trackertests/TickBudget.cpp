/*
 * Measures a tick from construction; nothing resets it, so each tick needs a new object.
 */
#include "stations/trackertests/TickBudget.h"

TickBudget::TickBudget() : m_start(timeutilNow()) {}

double TickBudget::spent() const {
    return timeutilNow() - m_start;
}
