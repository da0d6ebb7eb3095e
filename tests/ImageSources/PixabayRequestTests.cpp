/*
 * Runs `PixabayRequest` on its own, without any screen, against a loopback server. The `search`
 * helper builds a request, attaches a recording delegate, fetches, and waits for the first report,
 * whether a batch or a failure. The cases cover how the query is encoded in the URL, how odd or
 * broken answers are parsed, which image sizes are dropped, the 200-hit cap, limits on answer size
 * and time, when `requestWillFetch` is called, and failures that must not show the API key.
 */
#include "ImageSourcesTestSupport.h"

#include "ImageSources/PixabayRequest.h"

namespace {

using image_sources_testing::NetworkedTest;

// Records every callback. `fetchingWhenTold` holds the request's `isFetching()` at the moment each
// batch arrives.
class RecordingRequestDelegate : public PixabayRequestDelegate {
public:
    int willFetch = 0;
    std::vector<std::vector<PixabayImage>> batches;
    std::vector<quorbel::net::URLError> failures;
    std::vector<bool> fetchingWhenTold;
    void requestWillFetch(PixabayRequest&) override { ++willFetch; }
    void requestDidFetch(PixabayRequest& request, const std::vector<PixabayImage>& batch) override {
        batches.push_back(batch);
        fetchingWhenTold.push_back(request.isFetching());
    }
    void requestDidFail(const quorbel::net::URLError& error) override { failures.push_back(error); }
    // Counts batches and failures together, so a wait can end on either outcome.
    int reports() const { return static_cast<int>(batches.size() + failures.size()); }
};

class PixabayRequestTests : public NetworkedTest {
protected:
    // Returns the delegate; pass `out` to keep the request as well, for checks after it has
    // finished.
    std::shared_ptr<RecordingRequestDelegate> search(const std::string& query,
                                                     std::shared_ptr<PixabayRequest>* out = nullptr) {
        auto request = PixabayRequest::make(query);
        auto delegate = std::make_shared<RecordingRequestDelegate>();
        request->delegate = delegate;
        request->fetch();
        // `fetch` marks the request as fetching at once, before any answer comes back.
        EXPECT_TRUE(request->isFetching());
        EXPECT_TRUE(runUntil([&] { return delegate->reports() > 0; })) << query;
        if (out)
            *out = request;
        return delegate;
    }
};

// The address must have the exact shape key, q, image_type=photo, per_page=200. The text is sent
// as one percent-encoded value, for example "c++" becomes c%2B%2B and UTF-8 "été" becomes
// %C3%A9t%C3%A9. The server must then decode the text unchanged.
TEST_F(PixabayRequestTests, SearchAddressEncodesTheTextAsOneQueryValue) {
    server_.serveText("/api/", R"({"hits":[]})", "application/json");
    struct Case {
        std::string query, encoded;
    } cases[] = {
        {"", ""},
        {"red & blue", "red%20%26%20blue"},
        {"c++", "c%2B%2B"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
    };
    for (const auto& c : cases) {
        auto request = PixabayRequest::make(c.query);
        ASSERT_TRUE(request->url());
        EXPECT_EQ(request->url()->absoluteString(), server_.url("/api/") + "?key=" + apiKey +
                                                        "&q=" + c.encoded + "&image_type=photo&per_page=200");
        search(c.query);
        auto params = server_.lastParams("/api/");
        EXPECT_EQ(params.find("q")->second, c.query) << "the server decodes the text unchanged";
        EXPECT_EQ(params.find("key")->second, apiKey);
        EXPECT_EQ(params.count("image_type"), 1u);
    }
}

// Of the five entries in `threeHits`, two survive: hit 1 in full, and hit 3 with no preview and
// its 4.0 width read as 4. Hit 2 has no height, one entry is not an object, and the last has a
// numeric preview and a text width; all three are dropped.
TEST_F(PixabayRequestTests, AnswersBecomeBatchesOrFailures) {
    const std::string threeHits =
        R"({"hits":[{"previewURL":"p1","largeImageURL":"l1","imageWidth":640,"imageHeight":427},
                    {"previewURL":"p2","largeImageURL":"l2","imageWidth":10},
                    {"largeImageURL":"l3","imageWidth":4.0,"imageHeight":3},
                    "not an object", {"previewURL":7,"imageWidth":"1","imageHeight":1}]})";
    struct Case {
        const char* name;
        std::string body;
        const char* type;
        int status;
        std::optional<std::vector<PixabayImage>> batch; // none: a failure
    } cases[] = {
        {"hits", threeHits, "application/json", 200,
         std::vector<PixabayImage>{{"p1", "l1", {640, 427}}, {std::nullopt, "l3", {4, 3}}}},
        {"no hits key", R"({"total":0})", "application/json", 200, std::vector<PixabayImage>{}},
        {"hits not a list", R"({"hits":{}})", "application/json", 200, std::vector<PixabayImage>{}},
        {"a bad byte and a lone surrogate in one hit",
         "{\"hits\":[{\"previewURL\":\"p\xFF\\ud800\",\"imageWidth\":2,\"imageHeight\":1},"
         "{\"previewURL\":\"p2\",\"imageWidth\":3,\"imageHeight\":1}]}",
         "application/json", 200,
         std::vector<PixabayImage>{{"p\xEF\xBF\xBD\xEF\xBF\xBD", std::nullopt, {2, 1}},
                                   {"p2", std::nullopt, {3, 1}}}},
        {"malformed JSON", R"({"hits":[)", "application/json", 200, std::nullopt},
        {"HTML error page", "<html>[ERROR 400] Invalid API key</html>", "text/html", 400, std::nullopt},
        {"server error with JSON", R"({"hits":[]})", "application/json", 500, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case replaces the previous answer on "/api/".
        server_.serveText(std::string("/api/"), c.body, c.type, c.status);
        std::shared_ptr<PixabayRequest> request;
        auto delegate = search(c.name, &request);
        // Gives time for any second, unexpected report to arrive before counting.
        settle(0.05);
        EXPECT_FALSE(request->isFetching()) << c.name;
        if (c.batch) {
            ASSERT_EQ(delegate->batches.size(), 1u) << c.name;
            EXPECT_EQ(delegate->batches[0], *c.batch) << c.name;
            EXPECT_EQ(request->images(), *c.batch) << c.name;
            EXPECT_FALSE(delegate->fetchingWhenTold[0]) << "isFetching is cleared before the report";
        } else {
            EXPECT_EQ(delegate->failures.size(), 1u) << c.name;
            EXPECT_TRUE(delegate->batches.empty()) << c.name;
            EXPECT_TRUE(request->images().empty()) << c.name;
        }
    }
}

// Four hits have impossible sizes (9e18 wide, 0 wide, negative height, height 1000001) and are
// dropped. Of the 250 valid hits after them, only the first 200, p0 to p199, are kept.
TEST_F(PixabayRequestTests, ImpossibleSizesAreDroppedAndAPageHoldsAtMostTwoHundred) {
    std::string hits;
    for (const char* size :
         {R"("imageWidth":9e18,"imageHeight":1)", R"("imageWidth":0,"imageHeight":10)",
          R"("imageWidth":640,"imageHeight":-427)", R"("imageWidth":1,"imageHeight":1000001)"})
        hits += std::string("{") + size + "},";
    for (int i = 0; i < 250; ++i)
        hits += R"({"previewURL":"p)" + std::to_string(i) + R"(","imageWidth":640,"imageHeight":427},)";
    // Removes the comma left after the last hit.
    hits.pop_back();
    server_.serveText("/api/", R"({"hits":[)" + hits + "]}", "application/json");
    std::shared_ptr<PixabayRequest> request;
    auto delegate = search("many", &request);
    ASSERT_EQ(delegate->batches.size(), 1u);
    ASSERT_EQ(request->images().size(), 200u);
    EXPECT_EQ(request->images().front().previewURL, "p0");
    EXPECT_EQ(request->images().back().previewURL, "p199");
    for (const auto& image : request->images())
        EXPECT_EQ(image.size, quorbel::ui::Size(640, 427));
}

TEST_F(PixabayRequestTests, AnswersTooLargeOrTooSlowForAPageFail) {
    // Valid JSON, but megabytes more than a page of hits: refused before it is read.
    server_.serveText("/api/",
                      R"({"hits":[{"imageWidth":1,"imageHeight":1}])" + std::string(5 << 20, ' ') + "}",
                      "application/json");
    auto delegate = search("huge");
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->failures[0].code, quorbel::net::URLError::Code::dataLengthExceedsMaximum);
    EXPECT_TRUE(delegate->batches.empty());

    auto settings = ImageSourcesSettings::current();
    // With a 1 s request timeout, the slowly sent answer must fail with `timedOut` in under 6 s.
    settings.searchTransfers.timeoutIntervalForRequest = 1;
    ImageSourcesSettings::setCurrent(settings);
    const std::string answer = R"({"hits":[]})" + std::string(4000, ' ');
    server_.serveTrickle("/api/", std::vector<std::uint8_t>(answer.begin(), answer.end()), 8, 250);
    const auto before = std::chrono::steady_clock::now();
    delegate = search("drip");
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->failures[0].code, quorbel::net::URLError::Code::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(6));
}

// A second `fetch` on the same request adds its hit to the first (2 images in all), but
// `requestWillFetch` is not called again.
TEST_F(PixabayRequestTests, WillFetchComesOnlyWhileThereAreNoRecords) {
    server_.serveText("/api/", R"({"hits":[{"imageWidth":1,"imageHeight":1}]})", "application/json");
    std::shared_ptr<PixabayRequest> request;
    auto delegate = search("x", &request);
    EXPECT_EQ(delegate->willFetch, 1);
    request->fetch();
    ASSERT_TRUE(runUntil([&] { return delegate->batches.size() == 2; }));
    EXPECT_EQ(delegate->willFetch, 1);
    EXPECT_EQ(request->images().size(), 2u);
}

// Uses a port freed by a server that has been destroyed. The failure text must not contain the API
// key, and an empty address must also end in one failure.
TEST_F(PixabayRequestTests, TransportFailureIsReportedWithoutTheKey) {
    int closedPort = 0;
    {
        quorbel::testing::LoopbackServer closed;
        closedPort = closed.port();
    }
    auto settings = ImageSourcesSettings::current();
    settings.pixabayAPIURL = "http://127.0.0.1:" + std::to_string(closedPort) + "/api/";
    ImageSourcesSettings::setCurrent(settings);
    auto delegate = search("cats");
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->failures[0].localizedDescription().find(apiKey), std::string::npos);

    settings.pixabayAPIURL.clear(); // no address configured: a failure, not a silent spinner
    ImageSourcesSettings::setCurrent(settings);
    EXPECT_EQ(search("cats")->failures.size(), 1u);
}

} // namespace
