// A generated site in a real browser: Debian's Chromium, headless, driven through its
// chromedriver. The site is opened from the disk (file: URLs), as a reader would open it.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { orvo, root, run, tempDir } from "./support.mjs";

const require = createRequire(path.join(root, "ui/package.json"));
const { Builder, By, until } = require("selenium-webdriver");
const chrome = require("selenium-webdriver/chrome");

const site = path.join(tempDir(), "site");
let driver;

before(async () => {
  const built = run(orvo, ["site", path.join(root, "examples"), "-o", site]);
  assert.equal(built.status, 0, built.stderr);
  const options = new chrome.Options()
    .setChromeBinaryPath("/usr/bin/chromium")
    .addArguments("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,900");
  driver = await new Builder()
    .forBrowser("chrome")
    .setChromeOptions(options)
    .setChromeService(new chrome.ServiceBuilder("/usr/bin/chromedriver"))
    .build();
});

after(async () => {
  await driver?.quit();
});

const heading = () => driver.findElement(By.css("h1")).getText();
const scaleOf = async () => {
  const transform = await driver.findElement(By.css(".canvas")).getAttribute("style");
  return Number(/scale\(([\d.]+)\)/.exec(transform)[1]);
};

test("the index leads to a diagram, whose drilldown leads to the linked diagram", async () => {
  await driver.get(pathToFileURL(path.join(site, "index.html")).href);
  assert.equal(await heading(), "examples");
  await driver.findElement(By.linkText("OLTP system context")).click();
  await driver.wait(until.urlContains("online-shop.c4.html"), 5000);
  assert.equal(await heading(), "OLTP system context");

  // The script fitted the drawing; the zoom buttons change it.
  const fitted = await scaleOf();
  assert.ok(fitted > 0 && fitted <= 1, `fitted at ${fitted}`);
  await driver.findElement(By.css('[data-zoom="in"]')).click();
  assert.ok(Math.abs((await scaleOf()) - fitted * 1.25) < 1e-6);

  await driver.findElement(By.css('[data-zoom="fit"]')).click();
  await driver.findElement(By.css("a.drill")).click();
  await driver.wait(until.urlContains("/api.c4.html"), 5000);
  assert.equal(await heading(), "Order API - containers");
  const crumbs = await driver.findElements(By.css(".crumbs a"));
  assert.equal(await crumbs[0].getText(), "examples");
});

test("the search finds a diagram by an element's name and opens it", async () => {
  await driver.get(pathToFileURL(path.join(site, "order-service.c4.html")).href);
  const input = await driver.findElement(By.id("search"));
  await input.sendKeys("outbox");
  const result = await driver.wait(until.elementLocated(By.css("#results a")), 5000);
  assert.match(await result.getText(), /Order API - containers/);
  assert.match(await result.getText(), /Outbox Publisher/);
  await result.click();
  await driver.wait(until.urlContains("/api.c4.html"), 5000);
});
