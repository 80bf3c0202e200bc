/*
 * Keeps the list of registered form tables and steps down from a wanted form to one that is both
 * offered and runnable, ending at portable without a check.
 */
#include "engine/simd/form_table.h"

#include <vector>

namespace lumivex {

namespace {

std::vector<const FormOffer*>& offers() {
  // Created on first use, because tables register from static constructors in other files, whose
  // order across files is not fixed.
  static std::vector<const FormOffer*> all;
  return all;
}

}  // namespace

KernelForm formChosen(const FormOffer& offer, KernelForm wanted) {
  for (int32_t f = static_cast<int32_t>(wanted); f > 0; --f)
    if (offer.offered[f] && processorRuns(static_cast<KernelForm>(f))) return static_cast<KernelForm>(f);
  return KernelForm::portable;
}

int32_t formOfferCount() { return static_cast<int32_t>(offers().size()); }
const FormOffer& formOfferAt(int32_t index) { return *offers()[index]; }

void detail::registerFormOffer(const FormOffer* offer) { offers().push_back(offer); }

}  // namespace lumivex
