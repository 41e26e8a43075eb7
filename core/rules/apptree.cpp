/*
 * Builds the subject tree plan from the parallel columns of the subject list, and reads that list
 * from catalogue text. PlanAppTree first indexes row numbers by pid. It then walks depth first
 * from each top-level category. The Planner carries the index, the rows on the current path and
 * the growing plan between the recursive calls.
 */
#include "core/rules/apptree.h"

#include <QHash>
#include <QSet>

namespace {

struct Planner
{
    const TAppListArr &list;
    QHash<QString, QList<qsizetype>> childrenOf;
    // Rows on the current ancestor chain; a row met again on it is skipped, so cyclic ids end the
    // descent instead of recursing without end.
    QSet<qsizetype> onPath;
    QList<AppTreeNode> plan;

    void AddAppTreeChildren(const QString &parentId, qsizetype parentNode)
    {
        const auto found = childrenOf.constFind(parentId);
        if (found == childrenOf.cend())
            return;
        for (qsizetype row : *found) {
            if (onPath.contains(row))
                continue; // a cycle in the ids
            // The node's parent is the plan position of the entry added just before this subtree
            // was entered.
            plan.append({row, parentNode, list.isapp.value(row) == QLatin1String("True")});
            onPath.insert(row);
            AddAppTreeChildren(list.appid.value(row), plan.size() - 1);
            onPath.remove(row);
        }
    }
};

} // namespace

QList<AppTreeNode> PlanAppTree(const TAppListArr &list)
{
    Planner planner{list, {}, {}, {}};
    const qsizetype n = list.appid.size();
    for (qsizetype i = 0; i < n; ++i)
        planner.childrenOf[list.pid.value(i)].append(i);
    planner.plan.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (list.isapp.value(i) == QLatin1String("False") && list.pid.value(i) == QLatin1String("1")) {
            planner.plan.append({i, -1, false});
            planner.onPath.insert(i);
            planner.AddAppTreeChildren(list.appid.value(i), planner.plan.size() - 1);
            planner.onPath.remove(i);
        }
    }
    return planner.plan;
}

TAppListArr AppListFromText(const QString &text)
{
    const auto object = ExpectObject<TAppListObject>(JsonToObject(text));
    return AppListObjectToArr(object.get());
}
