// The fleet dashboard against a real Prometheus: two irigmond, each on a
// simulator of its own and each on a settings file made from the packaged
// example, scraped every second with the packaged rules. Every PromQL
// expression in the dashboard (panels, annotations, template variables) must
// return data, and a series for each of the two decoders wherever its answer
// names instances. Grafana itself is not run: its variables are given the
// values it would put in. Skipped when Prometheus is not installed, except
// under CI (CI set), where it must run.

#include "common/text.h"
#include "http_get.h"
#include "irigmond_fixture.h"
#include "settings/ini_document.h"
#include "support/simulator_on_pty.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const PrometheusProgram = "/usr/bin/prometheus";
const fs::path Packaging = fs::path(IRIGMON_SOURCE_DIR) / "packaging";

QJsonDocument ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text));
}

// Every "expr" in the dashboard, wherever it stands, and the query of every
// template variable that asks the data source.
void CollectExpressions(const QJsonValue& value, std::vector<std::string>& out) {
    if (value.isArray()) {
        for (const QJsonValue& each : value.toArray()) {
            CollectExpressions(each, out);
        }
        return;
    }
    if (!value.isObject()) {
        return;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("expr") && it.value().isString()) {
            out.push_back(it.value().toString().toStdString());
        } else {
            CollectExpressions(it.value(), out);
        }
    }
    if (object.value(QLatin1String("type")).toString() == QLatin1String("query") &&
        object.contains(QLatin1String("definition"))) {
        out.push_back(object.value(QLatin1String("definition")).toString().toStdString());
    }
}

// What Grafana puts in for its variables: the job, every location and device
// ("All"), and an interval that holds a few scrapes.
std::string WithVariables(std::string expression) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"$__rate_interval", "1m"}, {"${job}", "irigmond"}, {"$job", "irigmond"},
        {"${location}", ".*"},      {"$location", ".*"},    {"${device}", ".*"},
        {"$device", ".*"},
    };
    for (const auto& [name, value] : values) {
        for (size_t at = expression.find(name); at != std::string::npos;
             at = expression.find(name, at + value.size())) {
            expression.replace(at, name.size(), value);
        }
    }
    return expression;
}

struct TAnswer {
    bool Ok = false;
    std::string Error;
    std::vector<QJsonObject> Series; // each result's labels
};

TAnswer Ask(uint16_t prometheus, const std::string& expression) {
    const THttpReply reply =
        HttpGet(prometheus, "/api/v1/query?query=" + UrlEncoded(expression), 5000);
    const QJsonObject body = ParseJson(reply.Body).object();
    TAnswer answer;
    if (reply.Status != 200 || body.value(QLatin1String("status")).toString() != "success") {
        answer.Error = "HTTP " + std::to_string(reply.Status) + ": " + reply.Body;
        return answer;
    }
    answer.Ok = true;
    const QJsonObject data = body.value(QLatin1String("data")).toObject();
    for (const QJsonValue& result : data.value(QLatin1String("result")).toArray()) {
        answer.Series.push_back(result.toObject().value(QLatin1String("metric")).toObject());
    }
    return answer;
}

// Whether the dashboard's expression (variables filled in) returns data for
// every instance: "" when it does, else what is wrong.
std::string Verdict(uint16_t prometheus, const std::string& expression,
                    const std::set<std::string>& instances) {
    std::string query = expression;
    std::string label;
    // label_values(SELECTOR, LABEL) is Grafana's: the series of SELECTOR,
    // each with LABEL.
    if (query.starts_with("label_values(")) {
        const size_t comma = query.rfind(',');
        label = query.substr(comma + 1, query.size() - comma - 2);
        label.erase(0, label.find_first_not_of(' '));
        query = query.substr(13, comma - 13);
    }
    const TAnswer answer = Ask(prometheus, query);
    if (!answer.Ok) {
        return answer.Error;
    }
    if (answer.Series.empty()) {
        return "no data";
    }
    std::set<std::string> seen;
    for (const QJsonObject& labels : answer.Series) {
        if (!label.empty() && !labels.contains(QString::fromStdString(label))) {
            return "a series without the label " + label;
        }
        if (labels.contains(QLatin1String("instance"))) {
            seen.insert(labels.value(QLatin1String("instance")).toString().toStdString());
        }
    }
    if (!seen.empty() && seen != instances) {
        return "data for " + std::to_string(seen.size()) + " of the " +
               std::to_string(instances.size()) + " instances";
    }
    return "";
}

class FleetDashboard : public IrigmondTest {
protected:
    // A settings file made from the packaged example: only the port, the log
    // folder, the identity and the minute of the new names (half an hour
    // away) are changed.
    fs::path SettingsFor(const std::string& name, const std::string& location,
                         const std::string& device) const {
        TIniDocument settings(ReadFile(Packaging / "irigmon.example.ini"));
        const fs::path logs = dir / ("logs-" + name);
        fs::create_directory(logs);
        const int minute = static_cast<int>((std::time(nullptr) / 60 + 30) % 60);
        const std::vector<std::pair<ESetting, std::string>> values = {
            {ESetting::ComPort, Link(name).string()},
            {ESetting::DataDirectory, logs.string() + "/"},
            {ESetting::LogStartMinute, (minute < 10 ? "0" : "") + std::to_string(minute)},
            {ESetting::Location, location},
            {ESetting::DeviceName, device},
            {ESetting::Company, "Grid"},
        };
        for (const auto& [setting, value] : values) {
            const TSettingEntry& entry = CatalogueEntry(setting);
            EXPECT_TRUE(settings.Set(entry.Section, entry.WrittenAs, FromUtf8(value)));
        }
        const fs::path file = dir / (name + ".ini");
        WriteFile(file, settings.Bytes());
        return file;
    }

    std::string Diagnosis() const {
        std::string text;
        for (const auto& each : irigmonds) {
            text += "\nirigmond:\n" + each->Err();
        }
        return text + "\nprometheus:\n" + (prometheus ? prometheus->Err() : "");
    }

    std::vector<std::unique_ptr<SimulatorOnPty>> simulators;
    std::vector<std::unique_ptr<TRunningProgram>> irigmonds;
    std::unique_ptr<TRunningProgram> prometheus;
};

TEST_F(FleetDashboard, EveryQueryReturnsDataForEachInstance) {
    if (!fs::exists(PrometheusProgram)) {
        if (std::getenv("CI")) {
            FAIL() << PrometheusProgram << " is missing: install the Debian package prometheus";
        }
        GTEST_SKIP() << PrometheusProgram << " is not installed (Debian package prometheus)";
    }
    std::vector<std::string> expressions;
    const QJsonDocument dashboard = ParseJson(ReadFile(Packaging / "grafana/irigmon-fleet.json"));
    ASSERT_TRUE(dashboard.isObject()) << "the dashboard is no JSON object";
    CollectExpressions(dashboard.object(), expressions);
    ASSERT_GE(expressions.size(), 10u);

    // Both decoders report poor quality (an alert pending) and drop every
    // fourth frame (an alert firing), so that the alert panels have rows.
    std::set<std::string> instances;
    std::string targets;
    for (const auto& [name, location, device] :
         {std::tuple{"a", "Sub A", "GPS1"}, std::tuple{"b", "Sub B", "GPS2"}}) {
        simulators.push_back(std::make_unique<SimulatorOnPty>(
            Link(name), std::vector<std::string>{"--quality", "6", "--skip", "4"}));
        const std::string address = "127.0.0.1:" + std::to_string(FreeTcpPort());
        irigmonds.push_back(std::make_unique<TRunningProgram>(
            std::vector<std::string>{kIrigmond, "--settings",
                                     SettingsFor(name, location, device).string(), "--metrics",
                                     address},
            dir.path()));
        ASSERT_TRUE(irigmonds.back()->WaitForErr("frames arrive")) << Diagnosis();
        instances.insert(address);
        targets += (targets.empty() ? "'" : ", '") + address + "'";
    }

    const uint16_t prometheusPort = FreeTcpPort();
    WriteFile(dir / "prometheus.yml", "global:\n"
                                      "  scrape_interval: 1s\n"
                                      "  evaluation_interval: 1s\n"
                                      "rule_files:\n"
                                      "  - " +
                                          (Packaging / "prometheus/irigmon.rules.yml").string() +
                                          "\n"
                                          "scrape_configs:\n"
                                          "  - job_name: irigmond\n"
                                          "    static_configs:\n"
                                          "      - targets: [" +
                                          targets + "]\n");
    prometheus = std::make_unique<TRunningProgram>(
        std::vector<std::string>{
            PrometheusProgram, "--config.file=" + (dir / "prometheus.yml").string(),
            "--storage.tsdb.path=" + (dir / "tsdb").string(),
            "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort), "--log.level=warn"},
        dir.path());

    std::map<std::string, std::string> wrong;
    const bool allAnswered = WaitUntil(
        [&] {
            wrong.clear();
            for (const std::string& expression : expressions) {
                const std::string verdict =
                    Verdict(prometheusPort, WithVariables(expression), instances);
                if (!verdict.empty()) {
                    wrong[expression] = verdict;
                }
            }
            return wrong.empty();
        },
        90s);
    for (const auto& [expression, verdict] : wrong) {
        ADD_FAILURE() << expression << "\n  as " << WithVariables(expression) << ": " << verdict;
    }
    EXPECT_TRUE(allAnswered) << Diagnosis();
    for (const std::string& expression : expressions) {
        EXPECT_EQ(WithVariables(expression).find('$'), std::string::npos)
            << "a variable the test does not fill in: " << expression;
    }

    for (const auto& each : irigmonds) {
        each->Signal(SIGTERM);
        EXPECT_EQ(each->Wait(), 0) << Diagnosis();
    }
}

} // namespace
