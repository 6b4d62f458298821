/*
 * Constructs the add-property form's object, which holds no state of its own.
 */
#include "add_property_page.h"

AddPropertyPageState::AddPropertyPageState(QObject* parent) : QObject(parent) {}
