// Between the backend-independent form list and a backend.
#pragma once

#include <memory>

#include "toolkit/toolkit.h"

namespace tk::detail {

bool IsListed(const Form& form);
// Removes the form from the loaded list and hands over its ownership.
std::unique_ptr<Form> Delist(Form& form);

}  // namespace tk::detail

namespace tk::backend {

// Runs the form's Load event as the backend delivers events.
void RunLoad(Form& form);

}  // namespace tk::backend
