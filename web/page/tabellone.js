// The players' page, kept up to date: the state comes over a stream from the program at every
// change (and the browser comes back within a second when the stream breaks), and "Le mie
// cartelle" shows the cards the player holds, kept in this browser, marked as numbers come.
"use strict";

(function () {
    const kept = "tombola.cartelle";
    const mostCards = 12;
    let state = null;
    const cards = new Map(); // number -> rows of the card, as printed

    function byId(id) { return document.getElementById(id); }

    function show(received) {
        state = received;
        for (const [id, text] of Object.entries(state.testi)) {
            const element = byId(id);
            if (element.textContent !== text) {
                element.textContent = text;
            }
        }
        for (const [id, html] of Object.entries(state.parti)) {
            byId(id).innerHTML = html;
        }
        showCards();
    }

    function follow() {
        const stream = new EventSource("/eventi");
        stream.onmessage = (event) => show(JSON.parse(event.data));
    }

    function keptNumbers() {
        try {
            const numbers = JSON.parse(localStorage.getItem(kept) || "[]");
            return Array.isArray(numbers) ? numbers.filter(Number.isInteger).slice(0, mostCards) : [];
        } catch (error) {
            return [];
        }
    }

    function keep(numbers) {
        try {
            localStorage.setItem(kept, JSON.stringify(numbers));
        } catch (error) {
            say("Questo browser non ricorda le cartelle: vanno scritte di nuovo dopo ogni apertura.");
        }
    }

    function say(text) { byId("avvisoCartelle").textContent = text; }

    function isSold(number) {
        const sold = state ? state.vendute : [];
        return sold.length === 0 || sold.some(([first, last]) => number >= first && number <= last);
    }

    function numbers(count, one, many) { return count === 1 ? one : many; }

    // "riga 2: manca 1 numero per la cinquina", for each row, or the card's whole count for a
    // tombola.
    function distances(rows, drawn) {
        const prize = state && state.premio;
        if (!prize) {
            return ["Premi tutti assegnati."];
        }
        const inRow = rows.map((row) => row.filter((n) => n !== 0 && drawn.has(n)).length);
        const done = prize.femminile ? "fatta" : "fatto";
        if (prize.numeri === 15) {
            const missing = 15 - inRow.reduce((a, b) => a + b, 0);
            return [missing === 0
                ? `${prize.nome} ${done}: farla verificare al banco`
                : `${numbers(missing, "manca", "mancano")} ${missing} ${numbers(missing, "numero", "numeri")} ${prize.per}`];
        }
        return inRow.map((count, index) => {
            const missing = prize.numeri - count;
            return `riga ${index + 1}: ` + (missing <= 0
                ? `${prize.nome} ${done}, da far verificare al banco`
                : `${numbers(missing, "manca", "mancano")} ${missing} ${numbers(missing, "numero", "numeri")} ${prize.per}`);
        });
    }

    function element(tag, className, text) {
        const made = document.createElement(tag);
        if (className) {
            made.className = className;
        }
        if (text !== undefined) {
            made.textContent = text;
        }
        return made;
    }

    function cardView(number, rows, drawn) {
        const view = element("article", "cartella");
        view.dataset.numero = String(number);
        const title = element("h3", "", `Cartella ${number}`);
        const remove = element("button", "togli", "Togli");
        remove.type = "button";
        remove.setAttribute("aria-label", `Togli la cartella ${number}`);
        remove.addEventListener("click", () => forget(number));
        title.appendChild(remove);
        view.appendChild(title);
        if (!isSold(number)) {
            view.appendChild(element("p", "invenduta", "Questa cartella non è stata venduta in questa partita."));
        }
        const grid = element("table", "griglia");
        grid.setAttribute("aria-label", `Cartella ${number}`);
        const body = element("tbody");
        for (const row of rows) {
            const line = element("tr");
            for (const cell of row) {
                const drawnHere = cell !== 0 && drawn.has(cell);
                const shown = element("td", cell === 0 ? "vuota" : drawnHere ? "e" : "", cell === 0 ? "" : String(cell));
                if (drawnHere) {
                    shown.appendChild(element("span", "nascosto", " estratto"));
                }
                line.appendChild(shown);
            }
            body.appendChild(line);
        }
        grid.appendChild(body);
        view.appendChild(grid);
        const list = element("ul", "righe");
        for (const text of distances(rows, drawn)) {
            list.appendChild(element("li", "", text));
        }
        view.appendChild(list);
        return view;
    }

    function showCards() {
        const drawn = new Set(state ? state.estratti : []);
        const place = byId("cartelle");
        place.replaceChildren();
        for (const number of keptNumbers()) {
            if (cards.has(number)) {
                place.appendChild(cardView(number, cards.get(number), drawn));
            }
        }
    }

    async function fetchCard(number) {
        const answer = await fetch(`/cartella?numero=${encodeURIComponent(number)}`);
        if (!answer.ok) {
            throw new Error((await answer.text()).trim());
        }
        const card = await answer.json();
        cards.set(card.numero, card.righe);
        return card.numero;
    }

    async function add(text) {
        const numbers = keptNumbers();
        if (numbers.length >= mostCards) {
            say(`Si seguono al massimo ${mostCards} cartelle: toglierne una prima.`);
            return;
        }
        try {
            const number = await fetchCard(text.trim());
            if (!numbers.includes(number)) {
                numbers.push(number);
                keep(numbers);
            }
            say("");
            showCards();
        } catch (error) {
            say(error.message || "La cartella non si trova: riprovare.");
        }
    }

    function forget(number) {
        keep(keptNumbers().filter((kept) => kept !== number));
        showCards();
    }

    async function start() {
        const form = byId("aggiungi");
        form.hidden = false;
        form.addEventListener("submit", (event) => {
            event.preventDefault();
            const field = byId("numeroCartella");
            add(field.value);
            field.value = "";
        });
        follow();
        for (const number of keptNumbers()) {
            try {
                await fetchCard(String(number));
            } catch (error) {
                say(error.message);
            }
        }
        showCards();
    }

    start();
})();
