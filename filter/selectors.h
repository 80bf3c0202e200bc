#pragma once
// The selectors that do work; the entry dispatches to them.
#include <cstdint>

namespace lumivex {

struct FilterRecord;

// Checks the image and asks the host for all of it in all planes at once.
int16_t startSelector(FilterRecord& record);
// The whole run: context, geometry, job, buffers, dialog, final render, store.
int16_t continueSelector(FilterRecord& record);

}  // namespace lumivex
