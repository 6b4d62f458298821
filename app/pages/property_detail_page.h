#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One property with its lessees. For now it shows the property it was opened for.
class PropertyDetailPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString propertyName READ propertyName WRITE setPropertyName NOTIFY propertyChanged)

public:
    explicit PropertyDetailPageState(QObject* parent = nullptr);
    [[nodiscard]] QString propertyName() const { return m_propertyName; }
    void setPropertyName(const QString& name);

signals:
    void propertyChanged();

private:
    QString m_propertyName;
};
