#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit HomePageState(QObject* parent = nullptr);
};
