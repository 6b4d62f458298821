#include "home_page.h"

HomePageState::HomePageState(QObject* parent) : QObject(parent) {}
