#pragma once

#include <QAbstractListModel>
