/*
 * Checks the money side of the game: amounts and shares read from text and written back, the pool
 * left from the takings, and its split among prizes and cards. Amounts are whole cents and shares
 * are basis points, so 1250 is 12,5 % and 10000 the whole pool. The split tests give payoutsOf() a
 * plan, a pool and invented winners, flatten the result into one line with described(), and then
 * add the cents up again on their own. Refusals come in two forms: the readers of plain amounts
 * and shares return an empty optional, while worthFromText(), checkShares() and takings() throw
 * MoneyError.
 */
#include "game/money.h"
#include "game/prize_money.h"

#include <QTest>

#include <algorithm>
#include <limits>

using game::Cents;
using game::GameMoney;
using game::PlannedPrize;
using game::PrizeWorth;

// Lets a column hold an optional amount, so that a refused text stays distinct from an amount of
// 0.
Q_DECLARE_METATYPE(std::optional<Cents>)

namespace {

// Takes basis points: share(5000) is half the pool. The amount stays 0, since it depends on the
// pool.
PrizeWorth share(game::BasisPoints points) {
    return {PrizeWorth::Kind::share, points, 0, {}};
}

PrizeWorth fixed(Cents amount) {
    return {PrizeWorth::Kind::fixed, 0, amount, {}};
}

// The declared value goes into the same field as a fixed amount, but it is a statement about the
// goods and not money to pay: the splits below leave it out of the sums.
PrizeWorth goods(const char* what, Cents declared) {
    return {PrizeWorth::Kind::goods, 0, declared, what};
}

QString nameOf(game::PlannedPrize prize) {
    return QString::fromStdString(game::plannedPrizeName(prize));
}

// "ambo 1000 333×3 +1>terno, terno 1000+1 1001×1 +0": each prize's worth and what it received,
// what each card gets, and what it carries on, and where; goods and prizes of no money by kind.
QString described(const game::Payouts& payouts) {
    QStringList parts;
    for (const game::Payout& payout : payouts.prizes) {
        // Goods and prizes without money have no figures worth showing, so they end here with a
        // word for their kind.
        if (payout.kind != game::Payout::Kind::money) {
            parts << nameOf(payout.prize) + (payout.kind == game::Payout::Kind::goods
                                                 ? QStringLiteral(" merce")
                                                 : QStringLiteral(" niente"));
            continue;
        }
        // Each arg() fills the lowest marker still open, so the calls must stay in the order of %1
        // to %7. The received cents and the next prize become empty strings when there are none,
        // which is why a last prize reads "+2" with no name after it.
        parts << QStringLiteral("%1 %2%3 %4×%5 +%6%7")
                     .arg(nameOf(payout.prize))
                     .arg(payout.worth)
                     .arg(payout.received ? QStringLiteral("+%1").arg(payout.received) : QString())
                     .arg(payout.each)
                     .arg(payout.cards.size())
                     .arg(payout.carried)
                     .arg(payout.carriedTo ? QStringLiteral(">") + nameOf(*payout.carriedTo)
                                           : QString());
    }
    return parts.join(QStringLiteral(", ")) + QStringLiteral("; left %1").arg(payouts.leftOver);
}

} // namespace

// Amounts in whole cents: written and read as Italians write them, the pool and its split
// among the prizes and among the cards that share one, with no cent lost.
class TestPrizeMoney : public QObject {
    Q_OBJECT

private slots:
    void amountText_data();
    void amountText();
    void takingsKeptAndPool();
    void splits_data();
    void splits();
    void sharesThatDoNotAddUpAreSaid();
    void worthAsTheOrganiserWritesIt_data();
    void worthAsTheOrganiserWritesIt();
};

void TestPrizeMoney::amountText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Cents>>("cents");

    // A typed empty optional, because a streamed value must have exactly the type of its column.
    const std::optional<Cents> none;
    QTest::newRow("whole euro") << "1" << std::optional<Cents>(100);
    QTest::newRow("cents with a comma") << "0,50" << std::optional<Cents>(50);
    QTest::newRow("one decimal with a period") << "2.5" << std::optional<Cents>(250);
    QTest::newRow("blanks and the euro sign") << " 3,05 € " << std::optional<Cents>(305);
    QTest::newRow("as the record writes it") << "3,05\u00a0€" << std::optional<Cents>(305);
    // The no-break space is accepted as part of " €" in the row above, but not as a blank at the
    // end of a bare number.
    QTest::newRow("a no-break space without the sign") << "3,05\u00a0" << none;
    QTest::newRow("a billion euro") << "1000000000" << std::optional<Cents>(100'000'000'000);
    // One cent over the limit of 100,000,000,000 cents, which the row above still reaches.
    QTest::newRow("beyond a billion") << "1000000000,01" << none;
    // Thirty digits overflow 64 bits, so the reader has to refuse them before the value wraps into
    // a plausible amount.
    QTest::newRow("far beyond") << QString(30, '9') << none;
    QTest::newRow("three decimals") << "1,234" << none;
    QTest::newRow("a negative price") << "-1" << none;
    // A period is read as a decimal sign, as in "2.5", so it can't also separate thousands.
    QTest::newRow("thousands apart") << "1.000,00" << none;
    QTest::newRow("no digits") << "€" << none;
    QTest::newRow("a comma alone") << "1," << none;
}

void TestPrizeMoney::amountText() {
    QFETCH(QString, text);
    QFETCH(std::optional<Cents>, cents);

    QCOMPARE(game::centsFromText(text.toStdString()), cents);
    // The limit is 1.000,00 €: 99999 is written as 999,99 and can be read again, while from 100000
    // on the text holds a period that centsFromText() refuses.
    if (cents && *cents < 100000) {
        // Reads back what it writes, below the thousands that it writes apart.
        QCOMPARE(game::centsFromText(game::euroText(*cents)), cents);
    }
    QCOMPARE(game::euroText(123450), std::string("1.234,50\u00a0€"));
    QCOMPARE(game::euroText(5), std::string("0,05\u00a0€"));
    // Dividing -5 by 100 gives 0 and loses the sign, so it has to be written separately from the
    // euros.
    QCOMPARE(game::euroText(-5), std::string("-0,05\u00a0€"));
    QCOMPARE(game::shareText(1250), std::string("12,5 %"));
    QCOMPARE(game::shareFromText("12,5 %"), std::optional<game::BasisPoints>(1250));
    // 10001 basis points, one more than the whole pool.
    QCOMPARE(game::shareFromText("100,01"), std::optional<game::BasisPoints>());
}

void TestPrizeMoney::takingsKeptAndPool() {
    GameMoney money;
    QCOMPARE(game::poolOf(money, 200).pool, Cents{0}); // no price: no money
    money.price = 50;
    money.kept = 1000;
    // 201 cards at 50 cents take 10050. The kept part is 1000 basis points, a tenth, so 1005 stay
    // with the organisation and 9045 go into the pool.
    const game::Pool pool = game::poolOf(money, 201);
    QCOMPARE(pool.takings, Cents{10050});
    QCOMPARE(pool.kept, Cents{1005});
    QCOMPARE(pool.pool, Cents{9045});
    // The product would be about ten times what 64 bits hold. It must be refused, not wrapped into
    // a wrong or negative sum.
    QVERIFY_THROWS_EXCEPTION(game::MoneyError,
                             game::takings(std::numeric_limits<std::int64_t>::max() / 10, 100));
    // One cent above the highest price is refused even for a single card, where the product would
    // fit.
    QVERIFY_THROWS_EXCEPTION(game::MoneyError, game::takings(1, game::largestPrice + 1));
    // The most cards there are at the highest price: counted, and shared exactly.
    const Cents most = game::takings(std::int64_t{1} << 32, game::largestPrice);
    QCOMPARE(most, Cents{4'294'967'296'000'000});
    // Multiplying first and dividing by 10000 afterwards would not work here: the product is about
    // 1.4 × 10^19, beyond the 9.2 × 10^18 of a signed 64-bit integer. The part has to be worked
    // out without that step.
    QCOMPARE(game::partOf(most, 3333), Cents{1'431'512'599'756'800});
}

void TestPrizeMoney::splits_data() {
    QTest::addColumn<GameMoney>("money");
    QTest::addColumn<std::vector<PlannedPrize>>("plan");
    QTest::addColumn<Cents>("pool");
    QTest::addColumn<std::vector<int>>("winners"); // how many cards won each prize of the plan
    QTest::addColumn<QString>("payouts");

    using enum PlannedPrize;
    // The price of 100 has no part in the sums, since the pool is given separately. It has to be
    // set all the same: without a price, shares and fixed amounts count as no money.
    const auto money = [](std::map<PlannedPrize, PrizeWorth> worths) {
        return GameMoney{100, 0, std::move(worths)};
    };
    // Each prize is worth 1000. Three cards get 333 each, 999 in all, and the odd cent raises the
    // terno to 1001.
    QTest::newRow("10,00 € among 3, the cent on to the next prize")
        << money({{ambo, share(5000)}, {terno, share(5000)}})
        << std::vector<PlannedPrize>{ambo, terno} << Cents{2000} << std::vector<int>{3, 1}
        << "ambo 1000 333×3 +1>terno, terno 1000+1 1001×1 +0; left 0";
    // The worths are the steps between running totals rounded down: 3333 of 1001 gives 333, 6666
    // gives 667 and 10000 gives 1001, hence 333, 334 and 334. Rounding each share down by itself
    // would lose two cents.
    QTest::newRow("a pool that does not divide by the shares")
        << money({{ambo, share(3333)}, {terno, share(3333)}, {tombola, share(3334)}})
        << std::vector<PlannedPrize>{ambo, terno, tombola} << Cents{1001}
        << std::vector<int>{1, 1, 1}
        << "ambo 333 333×1 +0, terno 334 334×1 +0, tombola 334 334×1 "
           "+0; left 0";
    // 800 among three is 266 each, with 2 cents over. No prize follows to take them, so they end
    // up in the amount left.
    QTest::newRow("the last prize shared: its cent stays with the organisation")
        << money({{ambo, share(2000)}, {tombola, share(8000)}})
        << std::vector<PlannedPrize>{ambo, tombola} << Cents{1000} << std::vector<int>{1, 3}
        << "ambo 200 200×1 +0, tombola 800 266×3 +2; left 2";
    QTest::newRow("a tombolino splitting the tombola's share")
        << money({{ambo, share(4000)}, {tombola, share(3000)}, {tombolino, share(3000)}})
        << std::vector<PlannedPrize>{ambo, tombola, tombolino} << Cents{1001}
        << std::vector<int>{1, 2, 1}
        << "ambo 400 400×1 +0, tombola 300 150×2 +0, tombolino 301 301×1 +0; left 0";
    // The fixed 2500 is more than the whole pool and still paid in full. It comes on top of the
    // pool, so the tombola keeps all 999.
    QTest::newRow("a fixed amount, whatever the pool")
        << money({{ambo, fixed(2500)}, {tombola, share(10000)}})
        << std::vector<PlannedPrize>{ambo, tombola} << Cents{999} << std::vector<int>{2, 1}
        << "ambo 2500 1250×2 +0, tombola 999 999×1 +0; left 0";
    // The 4000 declared for the goods take nothing from the pool: the two shares still split all
    // of the 1001 cents.
    QTest::newRow("goods shared by two, the cents passing them by")
        << money({{ambo, share(5000)},
                  {terno, goods("cesto natalizio", 4000)},
                  {tombola, share(5000)}})
        << std::vector<PlannedPrize>{ambo, terno, tombola} << Cents{1001}
        << std::vector<int>{2, 2, 1}
        << "ambo 500 250×2 +0, terno merce, tombola 501 501×1 +0; left 0";
    // The 2 cents left from 500 among three can't be added to goods, so they skip the terno and
    // make the tombola 502.
    QTest::newRow("a cent carried past goods to the money after them")
        << money(
               {{ambo, share(5000)}, {terno, goods("cesto natalizio", 0)}, {tombola, share(5000)}})
        << std::vector<PlannedPrize>{ambo, terno, tombola} << Cents{1000}
        << std::vector<int>{3, 1, 1}
        << "ambo 500 166×3 +2>tombola, terno merce, tombola 500+2 502×1 +0; left 0";
    // The cinquina is 251, the step from 750 to 1001, and leaves a cent between two cards. The
    // tombola after it has no worth to add the cent to, so it is left over.
    QTest::newRow("a prize with no worth is passed by")
        << money({{ambo, share(2500)},
                  {terno, share(2500)},
                  {quaterna, share(2500)},
                  {cinquina, share(2500)}})
        << std::vector<PlannedPrize>{ambo, terno, quaterna, cinquina, tombola} << Cents{1001}
        << std::vector<int>{1, 1, 1, 2, 1}
        << "ambo 250 250×1 +0, terno 250 250×1 +0, quaterna 250 250×1 +0, cinquina 251 125×2 "
           "+1, tombola niente; left 1";
    // A price of 0 is still a price: the ambo stays a money prize that pays 0 to each card, unlike
    // the next row, where the price is absent and the kind changes.
    QTest::newRow("a pool of 0") << GameMoney{0, 0, {{ambo, share(10000)}}}
                                 << std::vector<PlannedPrize>{ambo} << Cents{0}
                                 << std::vector<int>{2} << "ambo 0 0×2 +0; left 0";
    QTest::newRow("no price: shares and fixed amounts are no money, goods still a prize")
        << GameMoney{{},
                     0,
                     {{ambo, share(5000)}, {terno, fixed(500)}, {tombola, goods("cesto", 0)}}}
        << std::vector<PlannedPrize>{ambo, terno, tombola} << Cents{0} << std::vector<int>{2, 1, 1}
        << "ambo niente, terno niente, tombola merce; left 0";
    // With no winner there is nothing to divide by. The terno holds its 500 and the 2 cents it
    // received, paying nothing and passing nothing on.
    QTest::newRow("a prize not won yet keeps what comes to it")
        << money({{ambo, share(5000)}, {terno, share(5000)}})
        << std::vector<PlannedPrize>{ambo, terno} << Cents{1000} << std::vector<int>{3, 0}
        << "ambo 500 166×3 +2>terno, terno 500+2 0×0 +0; left 0";
}

void TestPrizeMoney::splits() {
    QFETCH(GameMoney, money);
    QFETCH(std::vector<PlannedPrize>, plan);
    QFETCH(Cents, pool);
    QFETCH(std::vector<int>, winners);
    QFETCH(QString, payouts);

    std::map<PlannedPrize, std::vector<std::int32_t>> cards;
    std::int32_t next = 1;
    // Numbers the winning cards 1, 2, 3 and on across the prizes, so that no card appears twice. A
    // prize with 0 winners gets no entry in the map. The winners column must be as long as the
    // plan.
    for (std::size_t index = 0; index < plan.size(); ++index) {
        for (int card = 0; card < winners[index]; ++card) {
            cards[plan[index]].push_back(next++);
        }
    }
    const game::Payouts paid = game::payoutsOf(money, plan, pool, cards);
    QCOMPARE(described(paid), payouts);

    // Once every prize is given, every cent of the pool's shares and of the fixed amounts is
    // paid to a card or left over: none is lost, none made up.
    game::BasisPoints shares = 0;
    Cents expected = 0;
    Cents paidOut = paid.leftOver;
    for (const game::Payout& payout : paid.prizes) {
        // For a prize without a worth, the lookup adds a default one to this row's copy of the
        // money. It must stay after payoutsOf(), which has to see the prize as missing.
        const PrizeWorth worth = money.worths[payout.prize];
        shares += worth.kind == PrizeWorth::Kind::share ? worth.share : 0;
        expected += worth.kind == PrizeWorth::Kind::fixed ? worth.amount : 0;
        paidOut += payout.each * static_cast<Cents>(payout.cards.size());
        QCOMPARE(payout.amount, payout.worth + payout.received);
    }
    // A prize not yet won holds cents that are neither paid nor left over, such as the 502 of the
    // last row, so the sum can't be expected to close there. Without a price, no share or fixed
    // amount is paid at all.
    if (money.price &&
        std::all_of(winners.begin(), winners.end(), [](int count) { return count > 0; })) {
        // In the first row 3 × 333 and 1001 make 2000, the whole pool; with the fixed ambo, 2500
        // and 999 match the fixed amount plus the pool.
        QCOMPARE(paidOut, expected + game::partOf(pool, shares));
    }
}

void TestPrizeMoney::sharesThatDoNotAddUpAreSaid() {
    using enum PlannedPrize;
    const GameMoney money{
        100, 0, {{ambo, share(1000)}, {tombola, share(8900)}, {cinquina, fixed(500)}}};
    // The shares make 1000 + 8900 = 9900, which is 100 basis points short. The fixed cinquina
    // doesn't count, as it isn't taken from the pool.
    QCOMPARE(game::sharesOffBy(money, {ambo, cinquina, tombola}), -100);
    GameMoney over = money;
    over.worths[tombola] = share(9100);
    QCOMPARE(game::sharesOffBy(over, {ambo, cinquina, tombola}), 100);
    // A prize out of the plan counts for nothing.
    QCOMPARE(game::sharesOffBy(over, {ambo, cinquina}), -9000);
    // Beyond the pool is refused, saying by how much; short of it is the organiser's choice.
    try {
        // Has to throw. If it returns, the next line fails the test.
        game::checkShares(over, {ambo, cinquina, tombola});
        QFAIL("shares of 101 % taken");
    } catch (const game::MoneyError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Le quote dei premi sommano a 101 % del montepremi: togliere 1 %"));
    }
    // Shares of 99 % must pass: an exception here would escape the test and fail it.
    game::checkShares(money, {ambo, cinquina, tombola});
    // Only the prizes in the plan are asked: with the cinquina alone, a fixed amount, there are no
    // shares, although the money still has one for the ambo.
    QVERIFY(game::hasShares(money, {cinquina, ambo}) && !game::hasShares(money, {cinquina}));
}

void TestPrizeMoney::worthAsTheOrganiserWritesIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read"); // as worthText() writes it back, or what is refused
    QTest::addColumn<int>("kind");     // -1 none or refused, else PrizeWorth::Kind

    // Plain numbers for the int column. Within this function these names hide the helpers share(),
    // fixed() and goods() above.
    const int share = int(PrizeWorth::Kind::share);
    const int fixed = int(PrizeWorth::Kind::fixed);
    const int goods = int(PrizeWorth::Kind::goods);
    // Blanks alone mean that the prize has no worth, which is an answer and not an error. It
    // shares the -1 with refused texts; what sets them apart is the empty text to read back.
    QTest::newRow("empty: no worth") << "  "
                                     << "" << -1;
    QTest::newRow("a share") << "10 %"
                             << "10 %" << share;
    QTest::newRow("a share with a comma") << "12,5%"
                                          << "12,5 %" << share;
    QTest::newRow("the whole pool") << "100 %"
                                    << "100 %" << share;
    QTest::newRow("beyond the pool") << "100,01 %"
                                     << "una quota del montepremi va da 0 a 100 %, con due "
                                        "decimali al massimo"
                                     << -1;
    QTest::newRow("a fixed amount") << "25 €"
                                    << "25,00 €" << fixed;
    // Written back without a period for the thousands, since the reader of amounts would refuse
    // one.
    QTest::newRow("thousands") << "1500,5 €"
                               << "1500,50 €" << fixed;
    QTest::newRow("three decimals")
        << "2,505 €"
        << "una somma fissa va da 0 a 1.000.000.000,00\u00a0€, con due decimali al massimo" << -1;
    // A bare 15 could mean 15 % or 15 €, so it is refused with both spellings offered instead of
    // being guessed or taken for goods.
    QTest::newRow("a bare number")
        << "15"
        << "scrivere «15 %» per una quota del montepremi o «15 €» per una somma fissa" << -1;
    QTest::newRow("goods") << "cesto natalizio"
                           << "cesto natalizio" << goods;
    QTest::newRow("goods with their value") << "cesto natalizio (40 €)"
                                            << "cesto natalizio (40,00 €)" << goods;
    // Brackets that hold no amount stay part of the description instead of causing a refusal,
    // while those in the row above are read as a value and written back with two decimals.
    QTest::newRow("brackets that are no value") << "buono (per due)"
                                                << "buono (per due)" << goods;
}

void TestPrizeMoney::worthAsTheOrganiserWritesIt() {
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QFETCH(int, kind);
    try {
        const std::optional<PrizeWorth> worth = game::worthFromText(typed.toStdString());
        QCOMPARE(worth ? int(worth->kind) : -1, kind);
        // If a text that should be refused came back as no worth, the kind would match at -1, but
        // this comparison would still fail: the row expects a message and gets an empty string.
        QCOMPARE(worth ? QString::fromStdString(game::worthText(*worth)) : QString(), read);
        if (worth) { // what it writes reads back the same
            QCOMPARE(game::worthFromText(game::worthText(*worth)), worth);
        }
    } catch (const game::MoneyError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), read);
        // Reached when the text was refused, so it fails for a row that names a real kind, even if
        // the words happened to agree.
        QCOMPARE(kind, -1);
    }
}

QTEST_APPLESS_MAIN(TestPrizeMoney)
#include "tst_prize_money.moc"
