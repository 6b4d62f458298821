#include "record_list.h"

#include <functional>

namespace {

QString elementError(const char* noun, qsizetype index, const QString& reason)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(noun)).arg(index).arg(reason);
}

// Where the elements of the list go, one at a time.
class ElementSink
{
public:
    virtual ~ElementSink() = default;
    // The list member (again): a repeated member's last value is the one that counts.
    virtual void restart() = 0;
    // One element, read whole. False: the list has failed, later elements need not be read.
    virtual bool add(Json&& element) = 0;
};

// The SAX events of one reply. The values that are kept (the reply's other members, each list
// element) are built by nlohmann's own DOM builder, so they are exactly what Json::parse makes;
// values nobody needs (a top level that is not an object, the list when it is not an array, the
// elements after a failed one) are only counted through, never built.
class ListSax
{
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    ListSax(std::string_view listKey, ElementSink& elements)
        : m_listKey(listKey)
        , m_elements(elements)
    {}

    bool null()
    {
        return scalar([](Dom& d) { return d.null(); });
    }
    bool boolean(bool v)
    {
        return scalar([v](Dom& d) { return d.boolean(v); });
    }
    bool number_integer(Json::number_integer_t v)
    {
        return scalar([v](Dom& d) { return d.number_integer(v); });
    }
    bool number_unsigned(Json::number_unsigned_t v)
    {
        return scalar([v](Dom& d) { return d.number_unsigned(v); });
    }
    bool number_float(Json::number_float_t v, const Json::string_t& s)
    {
        return scalar([v, &s](Dom& d) { return d.number_float(v, s); });
    }
    bool string(Json::string_t& v)
    {
        return scalar([&v](Dom& d) { return d.string(v); });
    }
    bool binary(Json::binary_t& v)
    {
        return scalar([&v](Dom& d) { return d.binary(v); });
    }
    bool start_object(std::size_t n)
    {
        return open(Kind::Object, [n](Dom& d) { return d.start_object(n); });
    }
    bool start_array(std::size_t n)
    {
        return open(Kind::Array, [n](Dom& d) { return d.start_array(n); });
    }
    bool end_object()
    {
        return close([](Dom& d) { return d.end_object(); });
    }
    bool end_array()
    {
        return close([](Dom& d) { return d.end_array(); });
    }
    bool key(Json::string_t& k)
    {
        if (m_sink == Sink::Build)
            return m_dom->key(k);
        if (m_sink == Sink::Skip)
            return true;
        // A member of the reply itself.
        m_key = k;
        if (m_key == m_listKey) {
            m_listPresent = true;
            m_listIsArray = false;
            m_readElements = true;
            m_elements.restart();
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        m_parseError = QString::fromUtf8(e.what());
        return false;
    }

    [[nodiscard]] bool isObject() const { return m_isObject; }
    [[nodiscard]] const QString& parseError() const { return m_parseError; }
    [[nodiscard]] Json& envelope() { return m_envelope; }
    [[nodiscard]] bool listPresent() const { return m_listPresent; }
    [[nodiscard]] bool listIsArray() const { return m_listIsArray; }

private:
    enum class Kind { Scalar, Object, Array };
    enum class Sink { None, Build, Skip };

    template <typename Forward> bool scalar(Forward forward)
    {
        if (m_sink == Sink::None)
            route(Kind::Scalar);
        if (m_sink == Sink::Build)
            forward(*m_dom);
        if (m_sink != Sink::None && m_depth == m_sinkDepth)
            finish();
        return true;
    }

    template <typename Forward> bool open(Kind kind, Forward forward)
    {
        if (m_sink == Sink::None)
            route(kind);
        if (m_sink == Sink::Build)
            forward(*m_dom);
        ++m_depth;
        return true;
    }

    template <typename Forward> bool close(Forward forward)
    {
        if (m_sink == Sink::Build)
            forward(*m_dom);
        --m_depth;
        if (m_sink != Sink::None && m_depth == m_sinkDepth)
            finish();
        return true;
    }

    // The first event of a value that no sink has taken: the reply itself (depth 0), one of its
    // members (depth 1), or an element of the list (depth 2; every other value at depth 1 is
    // taken whole, so depth 2 is always inside the list).
    void route(Kind kind)
    {
        if (m_depth == 0) {
            if (kind == Kind::Object) {
                m_isObject = true;
                m_envelope = Json::object();
            } else {
                startSkip();
            }
        } else if (m_depth == 1 && m_key == m_listKey) {
            if (kind == Kind::Array)
                m_listIsArray = true; // its elements come at depth 2
            else
                startSkip();
        } else if (m_depth == 1) {
            startBuild();
        } else if (m_readElements) {
            startBuild();
        } else {
            startSkip();
        }
    }

    void startBuild()
    {
        m_built = Json();
        m_dom.emplace(m_built);
        m_sink = Sink::Build;
        m_sinkDepth = m_depth;
    }

    void startSkip()
    {
        m_sink = Sink::Skip;
        m_sinkDepth = m_depth;
    }

    void finish()
    {
        if (m_sink == Sink::Build) {
            m_dom.reset();
            if (m_sinkDepth == 1)
                m_envelope[m_key] = std::move(m_built); // a repeated key keeps its first place
            else if (!m_elements.add(std::move(m_built)))
                m_readElements = false;
            m_built = Json();
        }
        m_sink = Sink::None;
    }

    std::string_view m_listKey;
    ElementSink& m_elements;
    int m_depth = 0; // containers open around the next event
    Sink m_sink = Sink::None;
    int m_sinkDepth = 0; // the depth at which the sink's value began
    Json m_built;        // the value being built; the DOM builder holds a reference to it
    std::optional<Dom> m_dom;
    std::string m_key; // the reply's member being read
    bool m_isObject = false;
    Json m_envelope;
    bool m_listPresent = false;
    bool m_listIsArray = false;
    bool m_readElements = true;
    QString m_parseError;
};

template <typename T> class RecordSink final : public ElementSink
{
public:
    std::optional<QList<T>> records{QList<T>()};
    QString error;

    void restart() override
    {
        records.emplace();
        error.clear();
        m_index = 0;
    }
    bool add(Json&& element) override
    {
        QString reason;
        std::optional<T> record = T::fromMap(element, &reason);
        if (!record) {
            error = elementError(RecordList<T>::noun, m_index, reason);
            records.reset();
            return false;
        }
        records->append(std::move(*record));
        ++m_index;
        return true;
    }

private:
    qsizetype m_index = 0;
};

} // namespace

template <typename T> std::optional<QList<T>> recordsFromList(const Json& list, QString* error)
{
    if (!list.is_array()) {
        if (error)
            *error = QLatin1String(RecordList<T>::notAnArray);
        return std::nullopt;
    }
    QList<T> result;
    result.reserve(qsizetype(list.size()));
    qsizetype index = 0;
    for (const Json& element : list) {
        QString reason;
        auto record = T::fromMap(element, &reason);
        if (!record) {
            if (error)
                *error = elementError(RecordList<T>::noun, index, reason);
            return std::nullopt;
        }
        result.append(std::move(*record));
        ++index;
    }
    return result;
}

template <typename T> ListReading<T> readListReply(std::string_view text)
{
    RecordSink<T> sink;
    ListSax sax(RecordList<T>::key, sink);
    ListReading<T> reading;
    if (!Json::sax_parse(text.data(), text.data() + text.size(), &sax)) {
        reading.shape = ListReading<T>::Shape::NotJson;
        reading.parseError = sax.parseError();
        return reading;
    }
    if (!sax.isObject()) {
        reading.shape = ListReading<T>::Shape::NotAnObject;
        return reading;
    }
    reading.shape = ListReading<T>::Shape::Object;
    reading.envelope = std::move(sax.envelope());
    if (!sax.listPresent())
        reading.listError = missingListText<T>();
    else if (!sax.listIsArray())
        reading.listError = QLatin1String(RecordList<T>::notAnArray);
    else if (!sink.records)
        reading.listError = sink.error;
    else
        reading.records = std::move(sink.records);
    return reading;
}

template std::optional<QList<Property>> recordsFromList<Property>(const Json&, QString*);
template std::optional<QList<Lessee>> recordsFromList<Lessee>(const Json&, QString*);
template ListReading<Property> readListReply<Property>(std::string_view);
template ListReading<Lessee> readListReply<Lessee>(std::string_view);
template std::optional<QList<AttentionLessee>> recordsFromList<AttentionLessee>(const Json&,
                                                                                QString*);
template ListReading<AttentionLessee> readListReply<AttentionLessee>(std::string_view);
