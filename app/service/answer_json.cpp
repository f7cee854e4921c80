#include "app/service/answer_json.h"

#include "app/models/alert_list_builder.h"
#include "app/models/json_event_reader.h"
#include "app/models/json_text.h"
#include "app/models/json_tree_builder.h"

#include <QByteArray>

#include <string>
#include <string_view>

namespace nubrela {

namespace {

constexpr std::string_view kWrongLogin = "WRONG_USERNAME_OR_PASSWORD";

// The member of the whole value, or of its "response" object, whose value comes next.
enum class Member { other, response, count, alerts, status, message };

Member rootMember(const JsonString &name) {
    if (name.equals("response")) return Member::response;
    if (name.equals("count")) return Member::count;
    if (name.equals("alerts")) return Member::alerts;
    return Member::other;
}

Member responseMember(const JsonString &name) {
    if (name.equals("status")) return Member::status;
    if (name.equals("message")) return Member::message;
    return Member::other;
}

// A scalar's text form is its compact JSON; null has none. An object's or an array's would begin
// with a bracket, so it never reads as a number or a word.
std::optional<std::string> scalarTextForm(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

class AnswerSink final : public JsonEventSink {
public:
    explicit AnswerSink(bool keepAlerts)
        : m_keepAlerts(keepAlerts) {}

    AnswerJson take() {
        m_answer.alerts = m_alerts.take();
        return std::move(m_answer);
    }

    void key(const JsonString &name) override {
        if (m_alert) return (void)m_alert->key(name.value());
        if (m_depth == 1) {
            m_member = rootMember(name);
            if (m_member == Member::response) {
                m_answer.responseIsObject = m_answer.wrongLogin = m_answer.enabled = m_answer.disabled =
                    false;
            } else if (m_member == Member::count) {
                m_answer.count.reset();
            } else if (m_member == Member::alerts) {
                m_answer.alertsIsArray = false;
                m_answer.everyAlertAnObject = true;
                m_alerts.clear();
            }
        } else if (m_depth == 2 && m_inResponse) {
            m_member = responseMember(name);
            if (m_member == Member::status) m_answer.enabled = m_answer.disabled = false;
            if (m_member == Member::message) m_answer.wrongLogin = false;
        }
    }

    void string(const JsonString &text) override {
        if (m_alert) return (void)m_alert->place(Json(text.value()));
        if (atMember(Member::message)) m_answer.wrongLogin = text.equals(kWrongLogin);
        if (atMember(Member::status)) {
            m_answer.enabled = text.equals("1");
            m_answer.disabled = text.equals("0");
        }
        if (atMember(Member::count)) {
            const std::string value = text.value();
            m_answer.count = decimalInteger(QByteArrayView(value.data(), qsizetype(value.size())));
        }
        if (atAlert()) notAnAlert();
    }

    void scalar(const Json &value) override {
        if (m_alert) return (void)m_alert->place(value);
        const auto text = scalarTextForm(value);
        if (atMember(Member::message)) m_answer.wrongLogin = text == kWrongLogin;
        if (atMember(Member::status)) {
            m_answer.enabled = text == "1";
            m_answer.disabled = text == "0";
        }
        if (atMember(Member::count))
            m_answer.count =
                text ? decimalInteger(QByteArrayView(text->data(), qsizetype(text->size()))) : std::nullopt;
        if (atAlert()) notAnAlert();
    }

    void openObject() override {
        if (m_alert) {
            m_alert->open(Json::value_t::object);
        } else if (m_depth == 0) {
            m_answer.isObject = true;
        } else if (atMember(Member::response)) {
            m_answer.responseIsObject = true;
            m_inResponse = true;
        } else if (atAlert() && m_keepAlerts && m_answer.everyAlertAnObject) {
            m_alert.emplace();
            m_alert->open(Json::value_t::object);
        }
        opened();
    }

    void openArray() override {
        if (m_alert) {
            m_alert->open(Json::value_t::array);
        } else if (atMember(Member::alerts)) {
            m_answer.alertsIsArray = true;
            m_inAlerts = true;
        } else if (atAlert()) {
            notAnAlert();
        }
        opened();
    }

    void close() override {
        --m_depth;
        if (m_alert) {
            m_alert->close();
            if (m_alert->openDepth() == 0) {
                // Only the alert's text is kept: its tree goes as soon as it is written out.
                m_alerts.append(m_alert->take());
                m_alert.reset();
            }
        }
        if (m_depth == 1) m_inResponse = m_inAlerts = false;
        if (m_depth <= 1) m_member = Member::other; // the value of the member ends here
    }

private:
    // Whether the value coming is the one of that member: of the whole value, or of the response.
    bool atMember(Member member) const {
        if (m_member != member) return false;
        const bool ofResponse = member == Member::status || member == Member::message;
        return ofResponse ? m_depth == 2 && m_inResponse : m_depth == 1;
    }
    bool atAlert() const { return m_depth == 2 && m_inAlerts; }

    void opened() {
        ++m_depth;
        // Inside a value that is not read, no member is looked for.
        if (m_depth >= 2 && !(m_depth == 2 && m_inResponse)) m_member = Member::other;
    }

    void notAnAlert() {
        m_answer.everyAlertAnObject = false;
        m_alerts.clear();
    }

    const bool m_keepAlerts;
    AnswerJson m_answer;
    AlertListBuilder m_alerts; // the alerts read so far, given to m_answer at the end
    int m_depth = 0;           // objects and arrays open
    Member m_member = Member::other;
    bool m_inResponse = false;              // inside the object of the last "response"
    bool m_inAlerts = false;                // inside the array of the last "alerts"
    std::optional<JsonTreeBuilder> m_alert; // the alert being read
};

} // namespace

std::optional<AnswerJson> readAnswerJson(QByteArrayView utf8, const JsonLimits &limits, bool keepAlerts) {
    AnswerSink sink(keepAlerts);
    if (!readJsonEvents(utf8, limits, sink)) return std::nullopt;
    return sink.take();
}

std::optional<qint64> decimalInteger(QByteArrayView text) {
    if (text.isEmpty()) return std::nullopt;
    // toLongLong alone would also take surrounding spaces; only a sign and digits are integers.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool sign = i == 0 && (c == '+' || c == '-');
        if (!sign && !(c >= '0' && c <= '9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = QByteArray::fromRawData(text.data(), text.size()).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace nubrela
