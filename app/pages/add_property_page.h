#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The form that adds one property.
class AddPropertyPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AddPropertyPageState(QObject* parent = nullptr);
};
