/*
 * Turns a JSON plan, or a built-in demo plan, into writes on the application's boxes, and also
 * prints the operations set aside in one box. parsePlan reads the input into a Plan, checking
 * every section through Fields so that each error names its field path. resolve matches the
 * planned categories and products with stored records and turns product category references into
 * ids. parts lays out the writes as an ordered list of named steps. run checks that no other
 * process holds the box locks, opens the boxes inside a RegistryScope, executes the steps in order
 * and maps each outcome to an exit code, with a report of what was written.
 */
#include "provision.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTime>

#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/app_user_db.h"
#include "db/category_db.h"
#include "db/dbs.h"
#include "db/export_sheets.h"
#include "db/kot_option_db.h"
#include "db/open_boxes.h"
#include "db/product_db.h"
#include "kevra/backend/file_handle.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/error.h"
#include "kevra/future.h"
#include "kevra/key.h"
#include "utils/outside_text.h"
#include "utils/ulid.h"

namespace tillora::provision {

using kevra::Value;

// Declared ahead because the kitchen-order part in the anonymous namespace below calls it before
// its definition further down.
std::vector<KotOption> demoKitchenOptions();

namespace {

// ---- Reading JSON with the field path in every message ----

QString kindOf(const QJsonValue &v) {
    // Gives the kind of a JSON value in words, for the "expected X, found Y" messages.
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a bool");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    // Undefined is what QJsonObject::value returns for a missing key, so it is reported as
    // "nothing".
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// Every input error has the form "field: problem", for example "staff[2].pin: expected a text of
// digits". run catches InputError and turns it into exit code badInput.
[[noreturn]] void fail(const QString &field, const QString &problem) { throw InputError(field + ": " + problem); }

[[noreturn]] void wrongKind(const QString &field, const char *expected, const QJsonValue &found) {
    // A null value is reported as "found null", kept apart from a missing one.
    fail(field, QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), kindOf(found)));
}

QString asText(const QJsonValue &v, const QString &field) {
    if (!v.isString()) wrongKind(field, "a text", v);
    QString text = v.toString();
    // The export writes every text into a spreadsheet cell, which holds no more.
    if (text.size() > kMaxCellTextLength)
        fail(field, QStringLiteral("has %1 characters; a text holds at most %2").arg(text.size()).arg(kMaxCellTextLength));
    return text;
}

double asNumber(const QJsonValue &v, const QString &field) {
    if (!v.isDouble()) wrongKind(field, "a number", v);
    return v.toDouble();
}

// Accepts only integral doubles within ±2^53. For example, 2.5 fails on the floor test and 1e16
// fails on the bound, while 9007199254740992 itself still passes.
int64_t asWhole(const QJsonValue &v, const QString &field) {
    const double d = asNumber(v, field);
    // JSON numbers are doubles; beyond 2^53 they are no longer exact.
    if (d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
        fail(field, QStringLiteral("expected a whole number, found %1").arg(d));
    // The cast is in range because the bound above keeps the value far inside int64_t.
    return static_cast<int64_t>(d);
}

// A text that becomes a box key must fit the store's key limits, or the write would fail halfway.
void storableKey(const QString &field, const QString &key) {
    // The key limits are checked by building the key and calling checkStorable. Its error is
    // rethrown as an InputError that shows the UTF-8 byte count, since the limit is in bytes and
    // not characters.
    try {
        kevra::Key(key).checkStorable();
    } catch (const kevra::KevraError &) {
        fail(field, QStringLiteral("at most %1 UTF-8 bytes (found %2)")
                        .arg(kevra::kMaxStringKeyBytes)
                        .arg(key.toUtf8().size()));
    }
}

bool asBool(const QJsonValue &v, const QString &field) {
    if (!v.isBool()) wrongKind(field, "true or false", v);
    return v.toBool();
}

// An object of the input with the path that names its fields.
class Fields {
public:
    // The path is the prefix for every field name. An empty path, as for the top level, gives bare
    // keys.
    Fields(QJsonObject object, QString path) : object_(std::move(object)), path_(std::move(path)) {}

    // For example, path "products[3]" and key "price" give "products[3].price".
    QString name(const QString &key) const { return path_.isEmpty() ? key : path_ + '.' + key; }
    // A null value counts as absent, so fallbacks apply to it and the required getters report it
    // as "required".
    bool has(const char *key) const { return object_.contains(QLatin1String(key)) && !object_.value(QLatin1String(key)).isNull(); }
    QJsonValue at(const char *key) const { return object_.value(QLatin1String(key)); }

    // Fails with "required" when the key is missing or null, and otherwise requires a text that
    // fits in a cell.
    QString reqText(const char *key) const {
        if (!has(key)) fail(name(key), QStringLiteral("required"));
        return asText(at(key), name(key));
    }
    // The default fallback is an empty QString.
    QString text(const char *key, const QString &fallback = QString()) const {
        return has(key) ? asText(at(key), name(key)) : fallback;
    }
    // Keeps "absent" apart from "empty text": a later step can then choose between matching by id
    // and matching by another field.
    std::optional<QString> optText(const char *key) const {
        if (!has(key)) return std::nullopt;
        return asText(at(key), name(key));
    }
    double reqNumber(const char *key) const {
        if (!has(key)) fail(name(key), QStringLiteral("required"));
        return asNumber(at(key), name(key));
    }
    double number(const char *key, double fallback) const { return has(key) ? asNumber(at(key), name(key)) : fallback; }
    std::optional<double> optNumber(const char *key) const {
        if (!has(key)) return std::nullopt;
        return asNumber(at(key), name(key));
    }
    // A fractional or out-of-range number is rejected by asWhole and is not rounded.
    int64_t whole(const char *key, int64_t fallback) const { return has(key) ? asWhole(at(key), name(key)) : fallback; }
    bool flag(const char *key, bool fallback) const { return has(key) ? asBool(at(key), name(key)) : fallback; }

    // Rejects the first key not in the list, so a misspelt field is never ignored quietly. The
    // message lists all known keys.
    void onlyKeys(const QStringList &known) const {
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (!known.contains(it.key()))
                fail(name(it.key()), QStringLiteral("unknown field (known: %1)").arg(known.join(", ")));
    }

private:
    QJsonObject object_;
    QString path_;
};

QJsonObject asObject(const QJsonValue &v, const QString &field) {
    if (!v.isObject()) wrongKind(field, "an object", v);
    return v.toObject();
}

QJsonArray asArray(const QJsonValue &v, const QString &field) {
    if (!v.isArray()) wrongKind(field, "a list", v);
    return v.toArray();
}

// ---- The store profile ----

enum class Kind { text, flag, whole, number };

// One setting of the store profile: its key, the kind its value must have, and an optional extra
// check.
struct ProfileKey {
    const char *key;
    Kind kind;
    // The check runs after the kind check in parseProfile, so it always sees a value of the
    // declared kind.
    std::function<void(const QString &field, const QJsonValue &)> check = {};
};

// Exact, case-sensitive comparison, so "Cafe" is not accepted for "cafe".
void oneOf(const QString &field, const QString &value, const QStringList &allowed) {
    if (!allowed.contains(value))
        fail(field, QStringLiteral("\"%1\" is not one of %2").arg(value, allowed.join(", ")));
}

const QStringList &shopKinds() {
    // Shared by the profile check and demoPlan, so a demo shop type is limited to the same five
    // kinds.
    static const QStringList kinds = {"cafe", "restaurant", "retail", "grocery", "supermarket"};
    return kinds;
}

// The length test rejects forms that QTime would also parse, such as "9:00". "24:00" fails as an
// invalid time.
void clockTime(const QString &field, const QJsonValue &v) {
    const QString t = v.toString();
    if (t.size() != 5 || !QTime::fromString(t, QStringLiteral("HH:mm")).isValid())
        fail(field, QStringLiteral("\"%1\" is not a time of the form HH:mm").arg(t));
}

// The keys the application reads and never writes itself.
const std::vector<ProfileKey> &profileKeys() {
    // Built once on first use. The order here is the order in which the settings are stored in the
    // plan.
    static const std::vector<ProfileKey> keys = {
        {"licenseShopType", Kind::text, [](const QString &f, const QJsonValue &v) { oneOf(f, v.toString(), shopKinds()); }},
        {"branchCurrency", Kind::text},
        {"branchName", Kind::text},
        {"branchAddress", Kind::text},
        {"branchAddress2", Kind::text},
        {"branchPhone1", Kind::text},
        {"branchEmail", Kind::text},
        {"branchLogo", Kind::text,
         [](const QString &f, const QJsonValue &v) {
             // Becomes the name of a file in the downloads folder; empty means no logo.
             if (!v.toString().isEmpty() && !isPlainFileName(v.toString()))
                 fail(f, QStringLiteral("must be a plain file name (no \"/\", \"\\\", \"..\" or control character)"));
         }},
        {"branchOpeningTime", Kind::text, clockTime},
        {"branchClosingTime", Kind::text, clockTime},
        {"branchEnableTax", Kind::flag},
        {"branchTaxName", Kind::text},
        {"branchTaxNumber", Kind::text},
        {"branchTaxNumberLabel", Kind::text},
        {"branchTaxRate", Kind::number,
         [](const QString &f, const QJsonValue &v) {
             // 100 itself is rejected, so the accepted range is [0, 100).
             if (v.toDouble() < 0 || v.toDouble() >= 100) fail(f, QStringLiteral("a rate from 0 up to 100 percent"));
         }},
        {"branchTaxMethod", Kind::text,
         [](const QString &f, const QJsonValue &v) { oneOf(f, v.toString(), {"inclusive", "exclusive"}); }},
        {"licenseId", Kind::whole,
         [](const QString &f, const QJsonValue &v) {
             // Only the sign is checked here; asWhole has already required a whole number.
             if (v.toDouble() < 0) fail(f, QStringLiteral("a terminal number may not be negative"));
         }},
        {"licenseSecret", Kind::text,
         [](const QString &f, const QJsonValue &v) {
             // Sent as a request header, where a line break would start headers of its own.
             if (holdsControlCharacter(v.toString())) fail(f, QStringLiteral("may not hold a control character"));
         }},
        {"licenseShowPayMethod", Kind::flag},
        {"licenseFooterText", Kind::text},
        {"licenseShowBarcode", Kind::flag},
        {"showSecLangInReceipt", Kind::flag},
        {"systemSecondaryLanguage", Kind::text},
    };
    // Also the whitelist for onlyKeys in parseProfile.
    return keys;
}

// Returns only the settings present in the input, as key-value pairs ready for one putAll. A
// profile of {} gives an empty list, and then no profile part is written.
std::vector<std::pair<QString, Value>> parseProfile(const QJsonObject &object) {
    QStringList known;
    for (const ProfileKey &k : profileKeys()) known << k.key;
    Fields fields(object, QStringLiteral("profile"));
    fields.onlyKeys(known);
    std::vector<std::pair<QString, Value>> profile;
    for (const ProfileKey &k : profileKeys()) {
        // Uses contains and not has, so a null value is not skipped here: it reaches the kind
        // check and fails as "found null".
        if (!object.contains(QLatin1String(k.key))) continue;
        const QJsonValue v = fields.at(k.key);
        const QString field = fields.name(k.key);
        Value stored;
        switch (k.kind) {
        case Kind::text: stored = Value(asText(v, field)); break;
        case Kind::flag: stored = Value(asBool(v, field)); break;
        case Kind::whole: stored = Value(asWhole(v, field)); break;
        // asNumber returns a double, so an input of 5 is stored as 5.0.
        case Kind::number: stored = Value(asNumber(v, field)); break; // always a double, 5 gives 5.0
        }
        // The value is converted before the check runs, so a wrong kind is reported as such and
        // not as a failed check.
        if (k.check) k.check(field, v);
        profile.emplace_back(QLatin1String(k.key), stored);
    }
    return profile;
}

// ---- Staff, categories, products ----

const QStringList &roles() {
    // The values accepted for a staff member's "role"; a missing role defaults to "cashier".
    static const QStringList r = {"cashier", "manager", "delivery_person"};
    return r;
}

// Returns the staff in input order. Ids must be unique within the list, while usernames are not
// compared with one another.
std::vector<StaffEntry> parseStaff(const QJsonArray &list) {
    std::vector<StaffEntry> staff;
    std::set<QString> ids;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString path = QStringLiteral("staff[%1]").arg(i);
        Fields f(asObject(list.at(i), path), path);
        f.onlyKeys({"id", "username", "pin", "role"});
        StaffEntry s;
        // Without an id, a fresh ULID is made on every run. Such a member is then written under a
        // new key each time, and the earlier record is removed as stale by the staff removal part.
        s.id = f.text("id", newUlid());
        s.username = f.reqText("username");
        s.pin = f.reqText("pin");
        s.role = f.text("role", QStringLiteral("cashier"));
        // An explicit empty "id" is caught here; a missing one got a generated id above.
        if (s.id.isEmpty()) fail(f.name("id"), QStringLiteral("may not be empty"));
        storableKey(f.name("id"), s.id);
        if (s.username.trimmed().isEmpty()) fail(f.name("username"), QStringLiteral("may not be empty"));
        // A PIN is typed on a digit keypad; an empty one would let anybody sign in.
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        // The + requires at least one digit, so an empty PIN fails here as well.
        if (!digits.match(s.pin).hasMatch()) fail(f.name("pin"), QStringLiteral("expected a text of digits"));
        oneOf(f.name("role"), s.role, roles());
        // set::insert reports false for a repeat, which is what catches the duplicate id.
        if (!ids.insert(s.id).second) fail(f.name("id"), QStringLiteral("\"%1\" is given twice").arg(s.id));
        staff.push_back(std::move(s));
    }
    return staff;
}

// Category names must be unique within the input, because products refer to categories by name in
// resolve.
std::vector<CategoryEntry> parseCategories(const QJsonArray &list) {
    std::vector<CategoryEntry> categories;
    std::set<QString> names;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString path = QStringLiteral("categories[%1]").arg(i);
        Fields f(asObject(list.at(i), path), path);
        f.onlyKeys({"id", "name", "description", "imageUrl", "displayOrder", "isActive"});
        CategoryEntry c;
        // An id is optional; without one, resolve matches a stored category by name.
        c.id = f.optText("id");
        c.name = f.reqText("name");
        c.description = f.text("description");
        c.imageUrl = f.text("imageUrl");
        c.displayOrder = f.whole("displayOrder", 0);
        c.isActive = f.flag("isActive", true);
        // Only a given id is checked, because ids made later by Category::create are not input.
        if (c.id) storableKey(f.name("id"), *c.id);
        if (c.name.trimmed().isEmpty()) fail(f.name("name"), QStringLiteral("may not be empty"));
        if (!names.insert(c.name).second) fail(f.name("name"), QStringLiteral("\"%1\" is given twice").arg(c.name));
        categories.push_back(std::move(c));
    }
    return categories;
}

// Barcodes are unique among the products that have one. Several products may have an empty
// barcode, and names may repeat.
std::vector<ProductEntry> parseProducts(const QJsonArray &list) {
    std::vector<ProductEntry> products;
    std::set<QString> barcodes;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString path = QStringLiteral("products[%1]").arg(i);
        Fields f(asObject(list.at(i), path), path);
        f.onlyKeys({"id", "name", "barcode", "price", "costPrice", "category", "brand", "weight", "weightUnit", "stock",
                    "minStockAlert", "imageUrl", "isActive", "tax", "isFavorite"});
        ProductEntry p;
        p.id = f.optText("id");
        p.name = f.reqText("name");
        p.barcode = f.text("barcode");
        p.price = f.reqNumber("price");
        // Missing optional numbers fall back to fixed defaults: cost 0, weight 0, stock 0,
        // minStockAlert 5.
        p.costPrice = f.number("costPrice", 0.0);
        // A name or an id of a category. resolve decides which it is.
        p.category = f.optText("category");
        p.brand = f.text("brand");
        p.weight = f.number("weight", 0.0);
        p.weightUnit = f.text("weightUnit", QStringLiteral("kg"));
        p.stock = f.whole("stock", 0);
        p.minStockAlert = f.whole("minStockAlert", 5);
        p.imageUrl = f.text("imageUrl");
        p.isActive = f.flag("isActive", true);
        // std::nullopt when absent, which is kept apart from a tax of 0.
        p.tax = f.optNumber("tax");
        p.isFavorite = f.flag("isFavorite", false);
        if (p.id) storableKey(f.name("id"), *p.id);
        if (p.name.trimmed().isEmpty()) fail(f.name("name"), QStringLiteral("may not be empty"));
        // Only the sale price is checked for sign; costPrice and weight are not.
        if (p.price < 0) fail(f.name("price"), QStringLiteral("may not be negative"));
        if (!p.barcode.isEmpty() && !barcodes.insert(p.barcode).second)
            fail(f.name("barcode"), QStringLiteral("\"%1\" is given twice").arg(p.barcode));
        products.push_back(std::move(p));
    }
    return products;
}

// ---- Writing ----

template <typename T>
T await(QFuture<T> f) {
    // Blocks until the future is done and returns its value. Failures surface as exceptions that
    // run catches.
    return kevra::await(std::move(f));
}

// Category references of the products resolved to ids, against the plan and what is stored.
struct Resolved {
    std::vector<Category> categories;
    std::vector<Product> products;
};

// Reads the stored categories and products once, before any write. It builds the final records: a
// stored one that matches keeps its other fields, and an input that matches nothing becomes a new
// record. An unknown category reference throws an InputError, so a bad reference stops the run
// before any write.
Resolved resolve(const Plan &plan) {
    Resolved r;
    const std::vector<Category> stored = CategoryDB::getAllCategories().valueOrThrow();
    std::map<QString, QString> idByName;
    std::set<QString> knownIds;
    for (const Category &c : stored) {
        // emplace keeps the first stored category of a given name.
        idByName.emplace(c.name, c.id);
        knownIds.insert(c.id);
    }
    for (const CategoryEntry &e : plan.categories) {
        std::optional<Category> existing;
        for (const Category &c : stored)
            if (e.id ? c.id == *e.id : c.name == e.name) existing = c;
        // copyWith with a no-op lambda yields a copy of the stored record to overwrite field by
        // field.
        Category c = existing ? existing->copyWith([](Category &) {}) : Category::create(e.name);
        if (e.id) c.id = *e.id;
        c.name = e.name;
        c.description = e.description;
        c.imageUrl = e.imageUrl;
        c.displayOrder = e.displayOrder;
        c.isActive = e.isActive;
        // Planned categories take over the name and id entries, so products can refer to
        // categories written in the same run.
        idByName[c.name] = c.id;
        knownIds.insert(c.id);
        r.categories.push_back(std::move(c));
    }

    const std::vector<Product> storedProducts = ProductDB::getAllProducts().valueOrThrow();
    // Category references are tried first as a name, then as a known id, and an empty text is kept
    // as is. For example, "Bakery" gives the id of the planned or stored category of that name,
    // while "Bakery " with a trailing space fails.
    for (size_t i = 0; i < plan.products.size(); ++i) {
        const ProductEntry &e = plan.products[i];
        std::optional<QString> category;
        if (e.category) {
            if (auto it = idByName.find(*e.category); it != idByName.end())
                category = it->second;
            else if (knownIds.count(*e.category) || e.category->isEmpty())
                category = *e.category;
            else
                fail(QStringLiteral("products[%1].category").arg(i),
                     QStringLiteral("no category named \"%1\"").arg(*e.category));
        }
        // Products match by id when one is given, and otherwise by barcode. A product without an
        // id or barcode always becomes a new record.
        std::optional<Product> existing;
        for (const Product &p : storedProducts)
            if (e.id ? p.id == *e.id : (!e.barcode.isEmpty() && p.barcode == e.barcode)) {
                existing = p;
                // The first matching stored product is taken, unlike the category loop above.
                break;
            }
        Product p = existing ? existing->copyWith([](Product &) {})
                             : Product::create(e.name, e.barcode, e.price, e.costPrice, category, e.stock, e.imageUrl);
        if (e.id) p.id = *e.id;
        p.name = e.name;
        p.barcode = e.barcode;
        p.price = e.price;
        p.costPrice = e.costPrice;
        p.category = category;
        p.brand = e.brand;
        p.weight = e.weight;
        p.weightUnit = e.weightUnit;
        p.stock = e.stock;
        p.minStockAlert = e.minStockAlert;
        p.imageUrl = e.imageUrl;
        p.isActive = e.isActive;
        p.tax = e.tax;
        p.isFavorite = e.isFavorite;
        r.products.push_back(std::move(p));
    }
    return r;
}

// What a run removed, for its summary.
struct Removed {
    // Counts filled in by the demo catalogue removal part and read by run for its summary.
    size_t products = 0;
    size_t categories = 0;
};

// One part of a run, written as a whole before the next starts.
struct Part {
    QString name;
    // Runs all the writes of the part and throws on the first failure.
    std::function<void()> write;
};

// The parts in the order they are written. New records go first and stale ones are removed last, so a
// run that fails midway leaves the previous staff able to sign in and the previous catalogue in place.
std::vector<Part> parts(const Plan &plan, const Resolved &resolved, const WriteProbe &probe,
                        const std::shared_ptr<Removed> &removed) {
    // The probe runs before each write starts, so a test can fail the run at a chosen record.
    const auto step = [probe](const QString &part, const std::function<QFuture<void>()> &write) {
        // An empty probe is skipped. A probe that throws stops the run before that record is
        // written.
        if (probe) probe(part);
        await(write());
    };
    std::vector<Part> list;
    // Each lambda captures by copy, so it holds its own copies of plan and resolved. removed is a
    // shared_ptr, which is how the removal counts reach run.
    if (!resolved.categories.empty())
        list.push_back({"categories", [=] {
                            for (const Category &c : resolved.categories)
                                step("categories", [c] { return CategoryDB::saveCategory(c); });
                        }});
    if (!resolved.products.empty())
        list.push_back({"products", [=] {
                            for (const Product &p : resolved.products)
                                step("products", [p] { return ProductDB::saveProduct(p); });
                        }});
    // Staff is optional in the plan: when absent, both the staff writes and the staff removal are
    // left out. When it is present but empty, the removal deletes every stored staff member.
    if (plan.staff)
        list.push_back({"staff", [=] {
                            for (const StaffEntry &s : *plan.staff) {
                                // Each staff record is stored under its id with the status
                                // "active".
                                const Map m = record::MapBuilder()("id", s.id)("username", s.username)("pin", s.pin)(
                                    "role", s.role)("status", "active");
                                // Existing records with the same id are overwritten with put.
                                step("staff", [s, m] { return DB::staffs().put(s.id, m); });
                            }
                        }});
    if (!plan.profile.empty())
        list.push_back({"store profile", [=] {
                            std::vector<std::pair<kevra::Key, Value>> entries;
                            for (const auto &[key, value] : plan.profile) entries.emplace_back(key, value);
                            // The whole profile goes in one putAll and counts as one write for the
                            // probe.
                            step("store profile", [entries] { return DB::main().putAll(entries); });
                        }});
    if (plan.staff)
        // The staff list is provisioned as a whole: who is not in it can no longer sign in.
        list.push_back({"removal of staff not in the list", [=] {
                            // Every stored staff key whose text is not an id from the plan is
                            // deleted, in one deleteAll call.
                            std::set<QString> keep;
                            for (const StaffEntry &s : *plan.staff) keep.insert(s.id);
                            std::vector<kevra::Key> stale;
                            for (const kevra::Key &k : DB::staffs().keys())
                                if (!keep.count(k.toString())) stale.push_back(k);
                            if (!stale.empty())
                                step("removal of staff not in the list", [stale] { return DB::staffs().deleteAll(stale); });
                        }});
    // Only demoPlan fills these sets, so a run from a JSON file never removes catalogue records.
    if (!plan.replacedBarcodes.empty() || !plan.replacedCategoryNames.empty())
        list.push_back({"removal of the earlier demo catalogue", [=] {
                            const QString part = QStringLiteral("removal of the earlier demo catalogue");
                            std::set<QString> written;
                            // Records written in this run are never removed, even when their
                            // barcode or name is in a replaced set.
                            for (const Product &p : resolved.products) written.insert(p.id);
                            for (const Category &c : resolved.categories) written.insert(c.id);
                            // The stored lists are read again here, after the earlier parts have
                            // written.
                            for (const Product &p : ProductDB::getAllProducts().valueOrThrow())
                                if (plan.replacedBarcodes.count(p.barcode) && !written.count(p.id)) {
                                    step(part, [id = p.id] { return ProductDB::deleteProduct(id); });
                                    ++removed->products;
                                }
                            // After the products, so that a category's removal only clears the
                            // references of products the shop made itself.
                            for (const Category &c : CategoryDB::getAllCategories().valueOrThrow())
                                if (plan.replacedCategoryNames.count(c.name) && !written.count(c.id)) {
                                    step(part, [id = c.id] { return CategoryDB::deleteCategory(id); });
                                    ++removed->categories;
                                }
                        }});
    // The stored options are looked at while the list is built, before any write. A store that
    // already has kitchen-order options keeps them, and this part is left out.
    if (plan.kitchenOptions && KotOptionDB::getAll().valueOrThrow().empty())
        list.push_back({"kitchen-order options", [=] {
                            const std::vector<KotOption> options = demoKitchenOptions();
                            step("kitchen-order options", [options] { return KotOptionDB::saveAll(options); });
                            // The counter offers the notes and the delivery orders only with their add-ons on.
                            step("kitchen-order options", [] {
                                // The part counts as written only after both add-ons have been
                                // switched on.
                                return AddonsDB::setAddonActive(QString::fromLatin1(addon_ids::kot), true);
                            });
                            step("kitchen-order options", [] {
                                return AddonsDB::setAddonActive(QString::fromLatin1(addon_ids::delivery), true);
                            });
                        }});
    return list;
}

// True only for a FileSystemError from a failed lock whose OS error is EWOULDBLOCK or EAGAIN,
// which means another process holds the lock. Any other error gives false.
bool isLockHeld(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const kevra::FileSystemError &e) {
        return e.operation() == QLatin1String("lock failed") && (e.osError() == EWOULDBLOCK || e.osError() == EAGAIN);
    } catch (...) {
        return false;
    }
}

// Whether another process holds the lock of one of the boxes. Probed on the lock files themselves:
// a failed open through the store would remove the holder's lock file on its way out.
bool boxesHeldElsewhere(const QString &documentsPath) {
    for (const BoxSlot &slot : boxSlots()) {
        // The lock file is the box name in lower case with ".lock", in the documents folder. A box
        // with no lock file is skipped.
        const QString lock = documentsPath + '/' + QString::fromLatin1(slot.boxName).toLower() + ".lock";
        if (!kevra::fileExists(lock)) continue;
        try {
            kevra::FileHandle probe = kevra::FileHandle::open(lock, kevra::FileHandle::Mode::Read);
            // An exclusive lock that succeeds shows that nobody holds it, and the loop goes on to
            // the next box.
            probe.lockExclusive(lock); // released when the handle closes
        } catch (const kevra::FileSystemError &e) {
            if (e.osError() == EWOULDBLOCK || e.osError() == EAGAIN) return true;
            // Other errors are passed on; run reports them as a failed check.
            throw;
        }
    }
    return false;
}

// The registry as the caller had it, so that running the tool inside a process leaves that process's
// boxes assigned.
class RegistryScope {
public:
    // Saves the box each registry slot held, or null, and then clears the registry so that the
    // tool's own openAllBoxes fills it.
    RegistryScope() {
        for (const BoxSlot &slot : boxSlots()) saved_.push_back(slot.variable->isAssigned() ? slot.variable->ptr() : nullptr);
        DB::resetForTesting();
    }
    // Closes the boxes this run opened, clears the registry again and puts the saved boxes back
    // into their slots.
    ~RegistryScope() {
        const std::vector<BoxSlot> &entries = boxSlots();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].variable->isAssigned()) continue;
            try {
                kevra::await(entries[i].variable->get().close());
            } catch (...) {
                // Every write was awaited already; closing only releases the files.
            }
        }
        DB::resetForTesting();
        for (size_t i = 0; i < entries.size(); ++i)
            if (saved_[i]) *entries[i].variable = saved_[i];
    }
    RegistryScope(const RegistryScope &) = delete;
    RegistryScope &operator=(const RegistryScope &) = delete;

private:
    // Indexed in the same order as boxSlots().
    std::vector<kevra::BoxPtr> saved_;
};

QString randomSecret() {
    QString s;
    // Four 64-bit values in hex, each padded to 16 digits, give 64 hex characters.
    for (int i = 0; i < 4; ++i) s += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    return s;
}

// Appends the EAN-13 check digit. Digits at even positions from the left weigh 1 and odd ones
// weigh 3. For "200000000001" the sum is 2·1 + 1·3 = 5, so the check digit is (10 − 5) % 10 = 5,
// giving "2000000000015". The outer % 10 turns a sum ending in 0 into the digit 0 instead of 10.
QString ean13(const QString &twelveDigits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (twelveDigits.at(i).digitValue()) * (i % 2 ? 3 : 1);
    return twelveDigits + QString::number((10 - sum % 10) % 10);
}

} // namespace

// Bad JSON, a non-object root, an unknown top-level key or any field error throws an InputError.
// Sections that are absent or null stay empty in the plan, and staff stays unset.
Plan parsePlan(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw InputError(QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    // The checks of every section run before anything else is done, so input is rejected in full
    // or accepted in full.
    if (!doc.isObject()) throw InputError(QStringLiteral("the input must be a JSON object"));
    const QJsonObject root = doc.object();
    Fields top(root, QString());
    top.onlyKeys({"profile", "staff", "categories", "products"});

    Plan plan;
    if (top.has("profile")) plan.profile = parseProfile(asObject(top.at("profile"), "profile"));
    if (top.has("staff")) plan.staff = parseStaff(asArray(top.at("staff"), "staff"));
    if (top.has("categories")) plan.categories = parseCategories(asArray(top.at("categories"), "categories"));
    if (top.has("products")) plan.products = parseProducts(asArray(top.at("products"), "products"));
    return plan;
}

// Kitchen-order notes of the demo café: two groups with their options.
std::vector<KotOption> demoKitchenOptions() {
    // parent is null for a group and names the id of its group for an option. Groups come before
    // their options in the table.
    struct Entry {
        const char *id;
        const char *label;
        double price;
        const char *parent;
    };
    const Entry entries[] = {{"demo-kot-sugar", "Sugar", 0.0, nullptr},
                             {"demo-kot-no-sugar", "No sugar", 0.0, "demo-kot-sugar"},
                             {"demo-kot-extra-sugar", "Extra sugar", 0.0, "demo-kot-sugar"},
                             {"demo-kot-extras", "Extras", 0.0, nullptr},
                             {"demo-kot-extra-shot", "Extra shot", 3.0, "demo-kot-extras"},
                             {"demo-kot-oat-milk", "Oat milk", 2.0, "demo-kot-extras"},
                             {"demo-kot-no-ice", "No ice", 0.0, "demo-kot-extras"}};
    std::vector<KotOption> options;
    for (const Entry &e : entries) {
        KotOption o;
        o.id = QString::fromLatin1(e.id);
        o.label = QString::fromLatin1(e.label);
        o.price = e.price;
        // Options without a parent keep parentId unset.
        if (e.parent) o.parentId = QString::fromLatin1(e.parent);
        options.push_back(o);
    }
    return options;
}

namespace {

// The catalogue as JSON input, so that it goes through the same parsing and checks as a file
// would.
struct DemoCatalogue {
    QJsonArray categories;
    QJsonArray products;
};

// The demo categories and products of an eatery or of a shop, as provisioning input.
DemoCatalogue demoCatalogue(bool eatery) {
    // When barcode is false the item gets a "DEMO-nnn" text in place of a code.
    struct Item {
        const char *name;
        const char *category;
        double price;
        double cost;
        int64_t stock;
        bool barcode;
    };
    const std::vector<std::pair<const char *, const char *>> categories =
        eatery ? std::vector<std::pair<const char *, const char *>>{{"Hot Drinks", "Coffee and tea"},
                                                                    {"Cold Drinks", "Juices and water"},
                                                                    {"Bakery", "Baked fresh every morning"}}
               : std::vector<std::pair<const char *, const char *>>{{"Beverages", "Water, juices and soft drinks"},
                                                                    {"Dairy", "Milk, yoghurt and cheese"},
                                                                    {"Bakery", "Bread and pastries"},
                                                                    {"Snacks", "Crisps, nuts and sweets"}};
    const std::vector<Item> items =
        eatery ? std::vector<Item>{{"Espresso", "Hot Drinks", 10.0, 2.0, 0, false},
                                   {"Cappuccino", "Hot Drinks", 15.0, 3.5, 0, false},
                                   {"Karak Tea", "Hot Drinks", 5.0, 1.0, 0, false},
                                   {"Fresh Orange Juice", "Cold Drinks", 18.0, 6.0, 0, false},
                                   {"Mineral Water 500ml", "Cold Drinks", 3.0, 0.75, 48, true},
                                   {"Cola Can 330ml", "Cold Drinks", 4.5, 1.5, 24, true},
                                   {"Croissant", "Bakery", 8.0, 2.5, 20, false},
                                   {"Cheese Sandwich", "Bakery", 16.5, 6.0, 10, false}}
               : std::vector<Item>{{"Mineral Water 1.5l", "Beverages", 2.5, 1.0, 120, true},
                                   {"Orange Juice 1l", "Beverages", 8.75, 5.0, 40, true},
                                   {"Cola Can 330ml", "Beverages", 2.0, 1.1, 96, true},
                                   {"Fresh Milk 1l", "Dairy", 6.5, 4.2, 30, true},
                                   {"Plain Yoghurt 500g", "Dairy", 5.25, 3.0, 25, true},
                                   {"White Bread", "Bakery", 4.0, 2.2, 15, true},
                                   {"Salted Peanuts 200g", "Snacks", 7.0, 3.9, 50, true},
                                   {"Potato Crisps 150g", "Snacks", 6.0, 3.1, 4, true}};

    DemoCatalogue catalogue;
    // displayOrder counts up from 0 in the order of the list.
    int order = 0;
    for (const auto &[name, description] : categories)
        catalogue.categories.append(QJsonObject{{"name", name}, {"description", description}, {"displayOrder", order++}});
    // n runs over the items from 1 and is used in both kinds of code, so item 5 gets
    // "200000000005" plus its check digit, or "DEMO-005".
    int n = 0;
    for (const Item &item : items) {
        ++n;
        QJsonObject p{{"name", item.name}, {"category", item.category}, {"price", item.price},
                      {"costPrice", item.cost}, {"stock", qint64(item.stock)}};
        // Codes from the 200 prefix, which is kept for in-store use and never clashes with real goods.
        if (item.barcode) p.insert("barcode", ean13(QStringLiteral("2000000%1").arg(n, 5, 10, QLatin1Char('0'))));
        else p.insert("barcode", QStringLiteral("DEMO-%1").arg(n, 3, 10, QLatin1Char('0')));
        catalogue.products.append(p);
    }
    return catalogue;
}

} // namespace

// Rejects an unknown shop type with an InputError that names the option, as --shop-type.
Plan demoPlan(const QString &shopType) {
    if (!shopKinds().contains(shopType))
        throw InputError(QStringLiteral("--shop-type: \"%1\" is not one of %2").arg(shopType, shopKinds().join(", ")));
    // Only "cafe" and "restaurant" count as eateries: they get the eatery catalogue and the
    // kitchen-order options.
    const bool eatery = shopType == QLatin1String("cafe") || shopType == QLatin1String("restaurant");

    QJsonObject profile{
        {"licenseShopType", shopType},
        {"branchName", eatery ? "Tillora Demo Cafe" : "Tillora Demo Market"},
        {"branchAddress", "Shop 4, Harbour Walk"},
        {"branchAddress2", "Dubai, United Arab Emirates"},
        {"branchPhone1", "+971 4 000 0000"},
        {"branchEmail", "demo@example.com"},
        {"branchCurrency", "AED"},
        {"branchEnableTax", true},
        {"branchTaxName", "VAT"},
        {"branchTaxNumber", "100000000000003"},
        {"branchTaxNumberLabel", "TRN"},
        {"branchTaxRate", 5.0},
        {"branchTaxMethod", "inclusive"},
        {"branchOpeningTime", "09:00"},
        {"branchClosingTime", "23:00"},
        {"licenseId", 1},
        {"licenseSecret", randomSecret()},
        {"licenseShowPayMethod", true},
        {"licenseFooterText", "Thank you for your visit!"},
        {"licenseShowBarcode", true},
        {"showSecLangInReceipt", false},
        {"systemSecondaryLanguage", "ar"},
    };
    const QJsonArray staff{
        QJsonObject{{"id", "demo-manager"}, {"username", "Manager"}, {"pin", demoManagerPin}, {"role", "manager"}},
        QJsonObject{{"id", "demo-cashier"}, {"username", "Cashier"}, {"pin", demoCashierPin}, {"role", "cashier"}},
        QJsonObject{{"id", "demo-driver"}, {"username", "Driver"}, {"pin", demoDriverPin}, {"role", "delivery_person"}},
    };

    const DemoCatalogue catalogue = demoCatalogue(eatery);
    const QJsonObject root{
        {"profile", profile}, {"staff", staff}, {"categories", catalogue.categories}, {"products", catalogue.products}};
    // Sent through parsePlan as JSON text, so the demo data meets every check that a file would.
    Plan plan = parsePlan(QJsonDocument(root).toJson());
    // The demo catalogue of the other kind of shop is removed where this one does not write over it,
    // so that a grocery demo rewritten as a café shows only the café's products.
    for (const bool kind : {false, true}) {
        // Both kinds are gathered, including the one just written; what this plan writes is
        // excluded when the removal part runs.
        const DemoCatalogue c = demoCatalogue(kind);
        for (const QJsonValue &v : c.products) plan.replacedBarcodes.insert(v.toObject().value("barcode").toString());
        for (const QJsonValue &v : c.categories) plan.replacedCategoryNames.insert(v.toObject().value("name").toString());
    }
    // The kitchen-order part is added only when this is set.
    plan.kitchenOptions = eatery;
    return plan;
}

QString usage() {
    return QStringLiteral(
               "Usage: tillora-provision FILE.json\n"
               "       tillora-provision --demo [--shop-type cafe|restaurant|retail|supermarket|grocery]\n"
               "       tillora-provision --demo-if-empty [--shop-type ...]\n"
               "       tillora-provision --set-aside\n"
               "\n"
               "Writes a store profile, a staff list and a catalogue into the Tillora boxes of the documents\n"
               "folder. Close Tillora first. The JSON format is described in tools/provision/README.md.\n"
               "\n"
               "  --demo         a demo store (shop kind grocery unless --shop-type is given) with three\n"
               "                 staff members and their demo PINs: Manager %1, Cashier %2, Driver %3\n"
               "  --demo-if-empty  the demo store, only when the boxes hold no store profile yet\n"
               "                 (no \"branchName\"); otherwise nothing is written\n"
               "  --shop-type    the shop kind of the demo store\n"
               "  --set-aside    prints the unfinished operations Tillora set aside at a start (kept in\n"
               "                 bintentssetaside.kevra beside the boxes); writes nothing\n"
               "  -h, --help     this text\n"
               "\n"
               "Exit codes: 0 done, 1 a write failed, 2 bad arguments or input, 3 Tillora is running.\n")
        .arg(QLatin1String(demoManagerPin), QLatin1String(demoCashierPin), QLatin1String(demoDriverPin));
}

namespace {

// Says why opening failed; the exit code for it.
int openingFailed(std::exception_ptr error, const QString &what, QTextStream &err) {
    // A held lock gets its own message and the exit code appRunning, apart from other open
    // failures.
    if (isLockHeld(error)) {
        err << "Tillora is running: close it first.\n";
        return appRunning;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        err << "Cannot open " << what << ": " << e.what() << "\n";
    } catch (...) {
        err << "Cannot open " << what << "\n";
    }
    return failed;
}

// Prints every set-aside intent, oldest first, as the store holds it. Only that box is opened: the
// others stay untouched, and nothing is finished.
int printSetAside(const QString &documentsPath, QTextStream &out, QTextStream &err) {
    // A local engine opens only this box; the registry of boxes is left as it is.
    const QString name = QStringLiteral("bIntentsSetAside");
    // The file name is the box name in lower case with ".kevra". Without that file nothing is
    // opened, which keeps a missing box from being created.
    if (!kevra::fileExists(documentsPath + '/' + name.toLower() + ".kevra")) {
        out << "No unfinished operation was set aside in " << QDir::toNativeSeparators(documentsPath) << ".\n";
        return ok;
    }
    kevra::KevraImpl engine;
    engine.init(documentsPath);
    kevra::BoxPtr box;
    try {
        box = kevra::await(engine.openBox(name));
    } catch (...) {
        return openingFailed(std::current_exception(), name + " in " + documentsPath, err);
    }
    const kevra::Map entries = box->toMap();
    if (entries.size() == 0) out << "No unfinished operation was set aside.\n";
    for (const auto &[key, entry] : entries) {
        // An entry that is not a map is printed with the values of an empty map and does not fail
        // the listing.
        const kevra::Map m = entry.isMap() ? entry.toMap() : kevra::Map();
        out << "Set aside " << m.value("setAsideAt").debugString() << " (intent " << m.value("key").debugString()
            << "):\n  " << m.value("intent").debugString() << "\n";
    }
    out.flush();
    try {
        kevra::await(box->close());
    } catch (...) {
        // Nothing was written; closing only releases the files.
    }
    return ok;
}

} // namespace

// Steps in order: arguments, plan, folder, lock check, opening, the optional emptiness check, then
// the writes. Everything that can fail before the writes returns without writing.
int run(const QStringList &arguments, const QString &documentsPath, QTextStream &out, QTextStream &err,
        const WriteProbe &probe) {
    // Only the exact single argument "--set-aside" selects the listing. Combined with others, it
    // is reported as an unknown option.
    if (arguments == QStringList{QStringLiteral("--set-aside")}) return printSetAside(documentsPath, out, err);
    bool demo = false;
    bool onlyIfEmpty = false; // a store that has a profile keeps it
    std::optional<QString> shopType;
    std::optional<QString> file;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Help returns at once, even after other arguments.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            out << usage();
            out.flush();
            return ok;
        } else if (a == QLatin1String("--demo")) {
            demo = true;
        } else if (a == QLatin1String("--demo-if-empty")) {
            demo = true;
            onlyIfEmpty = true;
        } else if (a == QLatin1String("--shop-type") || a.startsWith(QLatin1String("--shop-type="))) {
            // section('=', 1) takes the text after the first "=", so "--shop-type=cafe" gives
            // "cafe". "--shop-type=" gives an empty kind, which demoPlan rejects.
            if (a.contains('=')) shopType = a.section('=', 1);
            else if (i + 1 < arguments.size()) shopType = arguments.at(++i);
            else {
                err << "--shop-type needs a shop kind\n" << usage();
                return badInput;
            }
        } else if (a.startsWith('-') && a.size() > 1) {
            err << "Unknown option " << a << "\n" << usage();
            return badInput;
        } else if (file) {
            err << "Give one JSON file\n" << usage();
            return badInput;
        } else {
            file = a;
        }
    }
    // demo == file.has_value() is true when both are given or neither is. For example, "--demo
    // plan.json" and an empty argument list are both refused here.
    if (demo == file.has_value() || (shopType && !demo)) {
        err << (demo ? "Give either --demo or a JSON file\n"
                     : shopType ? "--shop-type goes with --demo; a JSON file sets \"licenseShopType\" in its profile\n"
                                : "Give a JSON file or --demo\n")
            << usage();
        err.flush();
        return badInput;
    }

    Plan plan;
    try {
        if (demo) {
            // The demo plan defaults to the "grocery" kind.
            plan = demoPlan(shopType.value_or(QStringLiteral("grocery")));
        } else {
            QFile in(*file);
            if (!in.open(QIODevice::ReadOnly)) {
                err << "Cannot read " << *file << ": " << in.errorString() << "\n";
                return badInput;
            }
            // The whole file is read and parsed before anything is opened.
            plan = parsePlan(in.readAll());
        }
    } catch (const InputError &e) {
        err << (file ? *file + ": " : QString()) << escapedForDebug(e.message()) << "\n";
        return badInput;
    }

    // The folder is created if missing, so a first run on a new machine can write the boxes.
    if (!QDir().mkpath(documentsPath)) {
        err << "Cannot create the folder " << documentsPath << "\n";
        return failed;
    }
    try {
        if (boxesHeldElsewhere(documentsPath)) {
            err << "Tillora is running: close it first.\n";
            return appRunning;
        }
    } catch (const std::exception &e) {
        err << "Cannot check the boxes in " << documentsPath << ": " << e.what() << "\n";
        return failed;
    }

    // The shared engine is used so the DB accessors reach the boxes opened here. The scope must
    // come after init and before opening, so that it clears the registry that openAllBoxes fills.
    kevra::KevraImpl &engine = kevra::Kevra();
    engine.init(documentsPath);
    RegistryScope scope;
    try {
        await(openAllBoxes(engine));
    } catch (...) {
        // Tillora started after the check above.
        return openingFailed(std::current_exception(), "the boxes in " + documentsPath, err);
    }

    if (onlyIfEmpty) {
        try {
            // Only the presence of "branchName" in the main box is tested, not its value.
            if (DB::main().containsKey(QStringLiteral("branchName"))) {
                out << "The boxes in " << QDir::toNativeSeparators(documentsPath)
                    << " already hold a store profile; nothing written.\n";
                out.flush();
                return ok;
            }
        } catch (const std::exception &e) {
            err << "Cannot read the boxes in " << documentsPath << ": " << e.what() << "\n";
            return failed;
        }
    }

    int code = ok;
    QStringList written;
    std::vector<Part> todo;
    try {
        // resolve runs before any part, so an unknown category reference ends the run with
        // badInput and nothing written.
        const Resolved resolved = resolve(plan);
        const auto removed = std::make_shared<Removed>();
        todo = parts(plan, resolved, probe, removed);
        for (const Part &part : todo) {
            // Parts run strictly in list order. A part that throws leaves the parts before it
            // fully written.
            part.write();
            written << part.name;
        }
        out << "Provisioned the boxes in " << QDir::toNativeSeparators(documentsPath) << ":\n";
        if (!plan.profile.empty()) out << "  store profile: " << plan.profile.size() << " settings\n";
        if (plan.staff) {
            out << "  staff: " << plan.staff->size() << " (the previous list was replaced)\n";
            if (demo)
                out << "    Manager PIN " << demoManagerPin << ", Cashier PIN " << demoCashierPin << ", Driver PIN "
                    << demoDriverPin << " (demo PINs)\n";
        }
        if (!resolved.categories.empty()) out << "  categories: " << resolved.categories.size() << "\n";
        if (!resolved.products.empty()) out << "  products: " << resolved.products.size() << "\n";
        if (removed->products || removed->categories)
            out << "  removed from the earlier demo catalogue: " << removed->products << " products, "
                << removed->categories << " categories\n";
        // Reported only when the part was in the list and ran, which it does not when options
        // already existed.
        if (written.contains(QStringLiteral("kitchen-order options")))
            out << "  kitchen-order options: " << demoKitchenOptions().size() << " (add-ons \"" << addon_ids::kot
                << "\" and \"" << addon_ids::delivery << "\" switched on)\n";
    } catch (const InputError &e) {
        // InputError here comes only from resolve, before any write.
        err << (file ? *file + ": " : QString()) << escapedForDebug(e.message()) << "\n";
        code = badInput;
    } catch (const std::exception &e) {
        err << "Writing failed: " << e.what() << "\n";
        const size_t stopped = static_cast<size_t>(written.size());
        QStringList notWritten;
        // The failed part itself is reported on its own line below and is left out of this list.
        for (size_t i = stopped + 1; i < todo.size(); ++i) notWritten << todo[i].name;
        err << "  written: " << (written.isEmpty() ? QStringLiteral("nothing") : written.join(", ")) << "\n";
        if (stopped < todo.size()) err << "  written in part, up to the failure: " << todo[stopped].name << "\n";
        if (!notWritten.isEmpty()) err << "  not written: " << notWritten.join(", ") << "\n";
        // The removal part runs after the staff writes, so a failure before it leaves all earlier
        // staff records in place.
        if (plan.staff && !written.contains(QStringLiteral("removal of staff not in the list")))
            err << "  No staff member was removed: the staff stored before can still sign in.\n";
        code = failed;
    }
    out.flush();
    err.flush();
    // ok, badInput or failed; the early returns above give the other codes.
    return code;
}

} // namespace tillora::provision
