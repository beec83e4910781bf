#!/usr/bin/python3
"""The players' page in headless Chromium, as a phone or a tablet shows it, driven by the test
that runs the operator's window: it reads one command a line on its standard input, waits for
the page to show what the command says, a few seconds at most for anything the operator did, and
answers one line: "ok ..." or "no ...". Only the loopback address given is ever opened."""

import json
import sys
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# Seconds from the operator's action to the page: the page follows within milliseconds
# (bench_phones measures it); the bound leaves a busy two-core machine its room, and with
# JavaScript nothing but the live stream can bring a change, since that page never reloads.
FOLLOW_BOUND = 3.0


def browser(width, height, javascript=True):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--no-first-run",
                     "--disable-background-networking", "--disable-extensions"):
        options.add_argument(argument)
    if not javascript:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 2 if width < 700 else 1,
        "mobile": width < 700})
    driver.set_page_load_timeout(20)
    return driver


def cell(driver, number):
    for found in driver.find_elements(By.CSS_SELECTOR, "#blocchi td"):
        if found.text.split()[0] == str(number):
            return found
    return None


def classes(element):
    return (element.get_attribute("class") or "").split()


def wait(driver, condition, bound=FOLLOW_BOUND):
    start = time.monotonic()
    try:
        WebDriverWait(driver, bound, poll_frequency=0.02).until(lambda d: condition())
    except TimeoutException:
        return None
    return time.monotonic() - start


def page_state(driver):
    return "ultimo=%s %s %s" % (driver.find_element(By.ID, "ultimo").text,
                                driver.find_element(By.ID, "conteggio").text,
                                driver.find_element(By.ID, "partita").text)


def fits(driver):
    return driver.execute_script(
        "return document.documentElement.scrollWidth <= window.innerWidth")


def board_as_blocks(driver):
    """Whether the board shows 1 to 90 in six blocks of three rows of five: 1-5, 11-15, 21-25
    in the first, 6-10, 16-20, 26-30 in the second, and so on down to 86-90."""
    blocks = driver.find_elements(By.CSS_SELECTOR, "#blocchi table.blocco")
    shown = [[td.text.split()[0] for td in block.find_elements(By.TAG_NAME, "td")]
             for block in blocks]
    wanted = [[str(((block // 2) * 3 + row) * 10 + (block % 2) * 5 + column + 1)
               for row in range(3) for column in range(5)] for block in range(6)]
    return shown == wanted


def card_view(driver, number):
    views = driver.find_elements(By.CSS_SELECTOR, '#cartelle article[data-numero="%s"]' % number)
    if not views:
        return None
    view = views[0]
    rows = []
    for line in view.find_elements(By.CSS_SELECTOR, "table.griglia tr"):
        rows.append([[td.text.split()[0] if td.text else "", "e" in classes(td)]
                     for td in line.find_elements(By.TAG_NAME, "td")])
    return {"righe": rows,
            "distanze": [li.text for li in view.find_elements(By.CSS_SELECTOR, "ul.righe li")],
            "invenduta": bool(view.find_elements(By.CSS_SELECTOR, ".invenduta"))}


def answer(text):
    print(text, flush=True)


def run(url, width, height):
    driver = browser(width, height)
    try:
        driver.get(url)
        if wait(driver, lambda: not driver.find_element(By.ID, "aggiungi").get_attribute(
                "hidden"), 10) is None:
            answer("no the script did not start")
            return
        answer("pronto %s %s" % ("adatta" if fits(driver) else "troppo-larga",
                                 "in-blocchi" if board_as_blocks(driver) else "fuori-posto"))
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            command, arguments = words[0], words[1:]
            if command == "fine":
                answer("ok")
                return
            if command == "ultimo":
                number = arguments[0]
                took = wait(driver, lambda: driver.find_element(By.ID, "ultimo").text == number
                            and "u" in classes(cell(driver, number)))
                answer("ok %.3f" % took if took is not None else "no " + page_state(driver))
            elif command == "tolto":
                number = arguments[0]
                took = wait(driver, lambda: "e" not in classes(cell(driver, number))
                            and driver.find_element(By.ID, "ultimo").text != number)
                answer("ok %.3f" % took if took is not None else "no " + page_state(driver))
            elif command == "partita":
                wanted = "Partita " + arguments[0]
                took = wait(driver, lambda: driver.find_element(By.ID, "partita").text == wanted
                            and not driver.find_elements(By.CSS_SELECTOR, "#blocchi td.e"))
                answer("ok %.3f" % took if took is not None else "no " + page_state(driver))
            elif command == "aggiungi":
                field = driver.find_element(By.ID, "numeroCartella")
                field.clear()
                field.send_keys(arguments[0] + "\n")
                found = wait(driver, lambda: card_view(driver, arguments[0]) is not None, 5)
                answer("ok" if found is not None else
                       "no " + driver.find_element(By.ID, "avvisoCartelle").text)
            elif command == "cartella":
                number = arguments[0]
                marked = [int(n) for n in arguments[1:]]
                def shows_marked():
                    view = card_view(driver, number)
                    return view is not None and all(
                        drawn == (text != "" and int(text) in marked)
                        for row in view["righe"] for text, drawn in row)
                wait(driver, shows_marked)
                answer("ok " + json.dumps(card_view(driver, number)))
            elif command == "ricarica":
                driver.refresh()
                wait(driver, lambda: not driver.find_element(By.ID, "aggiungi").get_attribute(
                    "hidden"), 10)
                answer("ok")
            elif command == "avviso":
                answer("ok " + driver.find_element(By.ID, "avvisoCartelle").text)
            elif command == "foto":
                driver.execute_script("window.scrollTo(0, 0)")
                driver.save_screenshot(arguments[0])
                answer("ok")
            elif command == "senzajs":
                plain = browser(width, height, javascript=False)
                try:
                    plain.get(url)
                    drawn = [td.text.split()[0]
                             for td in plain.find_elements(By.CSS_SELECTOR, "#blocchi td.e")]
                    form = plain.find_element(By.ID, "aggiungi")
                    answer("ok " + json.dumps({
                        "ultimo": plain.find_element(By.ID, "ultimo").text,
                        "estratti": drawn,
                        "ricarica": 'http-equiv="refresh"' in plain.page_source,
                        "moduloNascosto": not form.is_displayed()}))
                finally:
                    plain.quit()
            else:
                answer("no unknown command " + command)
    finally:
        driver.quit()


if __name__ == "__main__":
    run(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
